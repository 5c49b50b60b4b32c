// The ratio decisions for one user record: exempt, held at the bulletin level (and perhaps back
// within the ratio), inside the free allowance, or over the ratio; and the two changes of access
// level that follow from them.
//
// Levels are compared as unsigned byte values, a lower byte being a higher level. The ratio kind
// is the configuration's `ratioKind` upper-cased ('F' files, 'B' kilobytes); any other kind makes
// no test. Downloads and uploads are widened to 32 bits by their stored signedness before any
// comparison or division; quotients are truncated toward zero. None of these operations fails.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "common/config_record.h"
#include "common/user_record.h"

namespace skorv {

// The decimal text of a quotient, held in place: no allocation. Made only for a report entry.
class RatioText {
 public:
  explicit RatioText(int32_t value);
  std::string_view view() const { return {chars_.data(), length_}; }

 private:
  std::array<char, 11> chars_{};  // "-2147483648" is the longest 32-bit value
  size_t length_ = 0;
};

// The decision for one record, cleared by the run driver before each record.
struct RecordVerdict {
  bool skipRecord = false;  // no ratio test: exempt, held at the bulletin level, or under allowance
  bool violation = false;   // over the ratio
  bool reinstate = false;   // held at the bulletin level and back within the ratio
  int32_t ratioValue = 0;   // the quotient last computed for this record, 0 when none was
};

// Sets skipRecord for a user at or above the exempt level and for a user at the bulletin level;
// the latter also gets the reinstatement test, which may set reinstate and ratioValue.
void classify(const UserRecord& user, const ConfigRecord& config, RecordVerdict& verdict);

// Raises a reinstated user to the reinstatement level.
void raiseToReinstateLevel(UserRecord& user, const ConfigRecord& config);

// The allowance gate and the ratio test: sets skipRecord for a user whose downloads are under
// the free allowance, otherwise computes ratioValue (0 when no quotient is taken) and may set
// violation. Called only when skipRecord is not set.
void testAllowanceAndRatio(const UserRecord& user, const ConfigRecord& config,
                           RecordVerdict& verdict);

// Lowers a violator to the bulletin level (never to downgradeLevel); leaves any other user as is.
void lowerViolator(UserRecord& user, const ConfigRecord& config, const RecordVerdict& verdict);

}  // namespace skorv
