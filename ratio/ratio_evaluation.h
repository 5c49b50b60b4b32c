// The decision about one user record, made from the record and the settings alone: where the
// user stands (exempt, held, back within the ratio, under the free allowance, within the ratio or
// over it), the quotient a report prints, whether the bulletins list the user, and the access
// level the record gets in a rewriting run's new user file. Nothing is read, written or changed.
//
// Levels are compared as unsigned byte values, a lower byte being a higher level. The ratio kind
// is the configuration's `ratioKind` upper-cased ('F' files, 'B' kilobytes); any other kind makes
// no test. Downloads and uploads are widened to 32 bits by their stored signedness before any
// comparison or division; quotients are truncated toward zero.
#pragma once

#include <cstdint>

#include "common/config_record.h"
#include "common/user_record.h"

namespace skorv {

enum class Standing : uint8_t {
  kNotEvaluated,     // a status byte set, or no level: the record is copied as it is
  kExempt,           // at or above the exempt level
  kHeld,             // at the bulletin level, not back within the ratio
  kReinstated,       // at the bulletin level and back within the ratio: SKORVOFF.RPT
  kWithinAllowance,  // downloads under the free allowance
  kPasses,           // within the ratio, or a ratio kind that makes no test
  kViolator,         // over the ratio: SKORV.RPT
};

struct Verdict {
  Standing standing = Standing::kNotEvaluated;
  // The quotient last taken for the record (downloads div uploads), 0 when none was: what the
  // report of a violator or a reinstated user prints.
  int32_t ratio = 0;
  // A reinstated user raised to the reinstate level (auto-upgrade): the report's upgrade note.
  bool raised = false;
  // In the bulletins: at the bulletin level once raised, the record evaluated or without a level,
  // the bulletins on.
  bool listed = false;
  // The bulletin's columns: files under a file ratio, kilobytes under any other kind.
  int32_t shownUploads = 0;
  int32_t shownDownloads = 0;
  // The access level of the record in a rewriting run's new user file: a violator lowered to the
  // bulletin level (never to the downgrade level), a raised user at the reinstate level.
  uint8_t level = 0;
};

// The decision over the fields it reads, as the record loop takes them from the stored bytes.
Verdict decide(const RatioFields& user, const ConfigRecord& config);

inline Verdict decide(const UserRecord& user, const ConfigRecord& config) {
  return decide(ratioFieldsOf(user), config);
}

}  // namespace skorv
