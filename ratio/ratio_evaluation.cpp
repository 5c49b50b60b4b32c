#include "ratio/ratio_evaluation.h"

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
std::optional<Counters> countersOfKind(const RatioFields& user, uint8_t kind) {
  switch (kind) {
    case 'F':
      return Counters{user.filesDownloaded, user.filesUploaded};
    case 'B':
      return Counters{user.kbDownloaded, user.kbUploaded};
    default:
      return std::nullopt;
  }
}

// A held user with uploads is reinstated when the quotient is within the limit, and raised with
// auto-upgrade on; a held user without uploads stays held. The free allowance plays no part.
void judgeHeldUser(const std::optional<Counters>& counters, const ConfigRecord& config,
                   Verdict& verdict) {
  verdict.standing = Standing::kHeld;
  if (!counters || counters->uploads <= 0) return;
  verdict.ratio = counters->downloads / counters->uploads;
  if (verdict.ratio > config.ratioLimit) return;
  verdict.standing = Standing::kReinstated;
  if (isTrue(config.autoUpgrade)) {
    verdict.raised = true;
    verdict.level = config.reinstateLevel;
  }
}

// Under the free allowance a user passes untested (strictly less: downloads equal to it are
// tested). Downloads at or under the limit pass without a quotient; over it, no uploads is a
// violation and otherwise the quotient must stay within the limit.
void judgeRatio(const Counters& counters, const ConfigRecord& config, Verdict& verdict) {
  if (counters.downloads < config.freeAllowance) {
    verdict.standing = Standing::kWithinAllowance;
    return;
  }
  verdict.standing = Standing::kPasses;
  const int32_t limit = config.ratioLimit;
  if (counters.downloads <= limit) return;
  if (counters.uploads > 0) {
    verdict.ratio = counters.downloads / counters.uploads;
    if (verdict.ratio <= limit) return;
  }
  verdict.standing = Standing::kViolator;
}

// A record with a level: a user at the bulletin level is judged as held (even one who is also
// exempt); any other exempt user is not tested.
void judge(const RatioFields& user, const ConfigRecord& config, uint8_t kind, Verdict& verdict) {
  const std::optional<Counters> counters = countersOfKind(user, kind);
  if (user.accessLevel == config.bulletinLevel) {
    judgeHeldUser(counters, config, verdict);
  } else if (user.accessLevel <= config.exemptLevel) {
    verdict.standing = Standing::kExempt;
  } else if (counters) {
    judgeRatio(*counters, config, verdict);
  } else {
    verdict.standing = Standing::kPasses;
  }
}

}  // namespace

Verdict decide(const RatioFields& user, const ConfigRecord& config) {
  const uint8_t kind = upperCase(config.ratioKind);
  Verdict verdict;
  verdict.level = user.accessLevel;
  const bool files = kind == 'F';
  verdict.shownUploads = files ? user.filesUploaded : user.kbUploaded;
  verdict.shownDownloads = files ? user.filesDownloaded : user.kbDownloaded;
  if (user.statusByte != 0) return verdict;
  if (user.accessLevel != 0) judge(user, config, kind, verdict);
  // The bulletin lists the level after a raise, before the lowering: a violator lowered now is
  // listed from the next run on.
  verdict.listed = isTrue(config.createBulletin) && verdict.level == config.bulletinLevel;
  if (verdict.standing == Standing::kViolator) verdict.level = config.bulletinLevel;
  return verdict;
}

}  // namespace skorv
