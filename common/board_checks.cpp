#include "common/board_checks.h"

#include <string>
#include <vector>

#include "platform/dos/board_account.h"
#include "platform/dos/dos_entries.h"

namespace skorv {
namespace {

Outcome stopWithLine(Console& console, std::string_view line, int exitCode) {
  writeLine(console, line);
  if (Outcome o = breakOutcome(console); o.stops()) return o;
  return Outcome::exit(exitCode);
}

}  // namespace

Outcome actAsBoardOwner(Console& console) {
  const dos::BoardAccount account = dos::actAsBoardAccount();
  if (account.error == 0) return Outcome::proceed();
  const std::string line = "Cannot act as the owner of this directory (user " +
                           std::to_string(account.owner) + "): nothing was done";
  return stopWithLine(console, line, kExitAccountNotTaken);
}

Outcome lockBoard(Console& console, dos::DirectoryLock& lock) {
  if (dos::lockCurrentDirectory(lock) != dos::LockResult::kHeldElsewhere) {
    return Outcome::proceed();
  }
  return stopWithLine(console,
                      "Another run of SKORV or INSTALL holds this directory: nothing was done",
                      kExitBoardBusy);
}

Outcome refuseAmbiguousNames(Console& console, const std::vector<std::string_view>& names) {
  const std::vector<std::vector<std::string>> matching = dos::entriesMatchingEach(names);
  for (size_t n = 0; n < names.size(); ++n) {
    const std::vector<std::string>& entries = matching[n];
    if (entries.size() < 2) continue;
    std::string line = "Several files answer to ";
    line += names[n];
    line += " (";
    for (size_t i = 0; i < entries.size(); ++i) {
      if (i > 0) line += ", ";
      line += entries[i];
    }
    line += "): nothing was done";
    return stopWithLine(console, line, kExitAmbiguousName);
  }
  return Outcome::proceed();
}

Outcome refuseLinkedFile(Console& console, std::string_view name) {
  std::string line(name);
  line += " is a symbolic link: it is not replaced, nothing was changed";
  return stopWithLine(console, line, kExitLinkedFile);
}

Outcome refuseOwnerNotKept(Console& console, const dos::Replacement& replacement) {
  const std::string line = "The new " + replacement.name + " cannot keep its owner (user " +
                           std::to_string(replacement.replaced.owner) + ", group " +
                           std::to_string(replacement.replaced.group) + "): nothing was done";
  return stopWithLine(console, line, kExitAccountNotTaken);
}

}  // namespace skorv
