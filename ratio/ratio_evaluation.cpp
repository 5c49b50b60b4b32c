#include "ratio/ratio_evaluation.h"

#include <charconv>
#include <optional>

namespace skorv {
namespace {

// The counters a ratio of one kind is taken over, widened to 32 bits.
struct Counters {
  int32_t downloads = 0;
  int32_t uploads = 0;
};

// The counters for the configured kind: files for 'F', kilobytes for 'B' (kbDownloaded is
// unsigned, so it widens to 0..65535); none for any other kind.
std::optional<Counters> countersOfKind(const UserRecord& user, const ConfigRecord& config) {
  switch (upperCase(config.ratioKind)) {
    case 'F':
      return Counters{user.filesDownloaded, user.filesUploaded};
    case 'B':
      return Counters{user.kbDownloaded, user.kbUploaded};
    default:
      return std::nullopt;
  }
}

// Sets ratioValue to downloads div uploads (uploads > 0).
void takeQuotient(const Counters& counters, RecordVerdict& verdict) {
  verdict.ratioValue = counters.downloads / counters.uploads;
}

// A held user with uploads is reinstated when the quotient is within the limit; a held user
// without uploads stays held.
void testReinstatement(const UserRecord& user, const ConfigRecord& config, RecordVerdict& verdict) {
  verdict.reinstate = false;
  const std::optional<Counters> counters = countersOfKind(user, config);
  if (!counters || counters->uploads <= 0) return;
  takeQuotient(*counters, verdict);
  if (verdict.ratioValue <= config.ratioLimit) verdict.reinstate = true;
}

// Downloads at or under the limit pass without a quotient; over it, no uploads is a violation
// and otherwise the quotient must stay within the limit.
void testRatio(const Counters& counters, const ConfigRecord& config, RecordVerdict& verdict) {
  verdict.ratioValue = 0;
  const int32_t limit = config.ratioLimit;
  if (counters.downloads <= limit) return;
  if (counters.uploads <= 0) {
    verdict.violation = true;
    return;
  }
  takeQuotient(counters, verdict);
  if (verdict.ratioValue > limit) verdict.violation = true;
}

}  // namespace

RatioText::RatioText(int32_t value) {
  const char* end = std::to_chars(chars_.data(), chars_.data() + chars_.size(), value).ptr;
  length_ = static_cast<size_t>(end - chars_.data());
}

void classify(const UserRecord& user, const ConfigRecord& config, RecordVerdict& verdict) {
  if (user.accessLevel <= config.exemptLevel) verdict.skipRecord = true;
  // Not an else: an exempt user who sits at the bulletin level is still tested for reinstatement.
  if (user.accessLevel == config.bulletinLevel) {
    verdict.skipRecord = true;
    testReinstatement(user, config, verdict);
  }
}

void raiseToReinstateLevel(UserRecord& user, const ConfigRecord& config) {
  user.accessLevel = config.reinstateLevel;
}

void testAllowanceAndRatio(const UserRecord& user, const ConfigRecord& config,
                           RecordVerdict& verdict) {
  const std::optional<Counters> counters = countersOfKind(user, config);
  if (!counters) return;
  // Strictly less: downloads equal to the allowance are tested.
  if (counters->downloads < config.freeAllowance) {
    verdict.skipRecord = true;
    return;
  }
  testRatio(*counters, config, verdict);
}

void lowerViolator(UserRecord& user, const ConfigRecord& config, const RecordVerdict& verdict) {
  if (verdict.violation) user.accessLevel = config.bulletinLevel;
}

}  // namespace skorv
