/*
 * Prints a summary of the board's rules and a table of its users, the last column putting the
 * verdict of skorv::decide into words. printUserTable formats the rows and asks runOutcome for
 * each user's text. Both work from the same config, so the rules line and the outcomes belong
 * together. The records are only read, and nothing is kept between calls.
 */
#include "tools/sample_board_table.h"

#include <string>

#include "ratio/ratio_evaluation.h"

namespace sample {
namespace {

// Stops at the first zero byte or after `size` bytes, so a field filled to its end needs no
// terminator: the four bytes 'A', 'B', 0, 'C' give "AB".
std::string text(const uint8_t* bytes, size_t size) {
  std::string s;
  for (size_t i = 0; i < size && bytes[i] != 0; ++i) s += static_cast<char>(bytes[i]);
  return s;
}

// A level is a character code, with 0 kept for no level: 0x41 prints as "A".
std::string levelText(uint8_t level) {
  return level == 0 ? std::string("(none)") : std::string(1, static_cast<char>(level));
}

}  // namespace

const char* runOutcome(const skorv::UserRecord& user, const skorv::ConfigRecord& config) {
  const bool automatic = skorv::isTrue(config.autoDowngrade) || skorv::isTrue(config.autoUpgrade);
  const skorv::Verdict verdict = skorv::decide(user, config);
  switch (verdict.standing) {
    case skorv::Standing::kNotEvaluated:
      return user.statusByte != 0 ? "skipped: status byte set, copied as it is"
                                  : "skipped: no level";
    case skorv::Standing::kExempt:
      return "exempt";
    case skorv::Standing::kHeld:
      return "held, stays at the held level";
    case skorv::Standing::kReinstated:
      return verdict.raised ? "reinstated, raised to the reinstate level"
                            : "reinstated (reported only), stays held";
    case skorv::Standing::kWithinAllowance:
      return "passes: within the free allowance";
    case skorv::Standing::kPasses:
      return "passes";
    case skorv::Standing::kViolator:
      return automatic ? "violator, lowered to the held level" : "violator (reported only)";
  }
  // Reached only when the standing matches none of the cases, as each of them returns.
  return "";
}

void printUserTable(std::FILE* out, const std::vector<skorv::UserRecord>& users,
                    const skorv::ConfigRecord& config) {
  // 'f' and 'F' both select the file ratio; the line shows any other letter as kilobyte.
  const bool files = skorv::upperCase(config.ratioKind) == 'F';
  std::fprintf(out,
               "Rules: %s ratio 1:%d after %d free, exempt at level %s and above, held level "
               "%s, reinstate level %s, auto-downgrade %s, auto-upgrade %s, bulletins %s.\n\n",
               files ? "file" : "kilobyte", config.ratioLimit, config.freeAllowance,
               levelText(config.exemptLevel).c_str(), levelText(config.bulletinLevel).c_str(),
               levelText(config.reinstateLevel).c_str(),
               skorv::isTrue(config.autoDowngrade) ? "on" : "off",
               skorv::isTrue(config.autoUpgrade) ? "on" : "off",
               skorv::isTrue(config.createBulletin) ? "on" : "off");
  std::fprintf(out, "%-16s %-6s %8s %8s %8s %8s %6s  %s\n", "USER", "LEVEL", "FILES UP", "FILES DN",
               "KB UP", "KB DN", "STATUS", "WHAT A RUN DOES");
  for (const skorv::UserRecord& user : users) {
    // The widths repeat those of the heading, so change both together. The temporary strings live
    // until the call ends, which keeps their c_str() pointers valid. The casts matter because a
    // variadic call does not convert arguments to what %u expects.
    std::fprintf(out, "%-16s %-6s %8d %8d %8d %8u %6u  %s\n",
                 text(user.userName.data(), user.userName.size()).c_str(),
                 levelText(user.accessLevel).c_str(), user.filesUploaded, user.filesDownloaded,
                 user.kbUploaded, static_cast<unsigned>(user.kbDownloaded),
                 static_cast<unsigned>(user.statusByte), runOutcome(user, config));
  }
}

}  // namespace sample
