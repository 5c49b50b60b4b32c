#include "common/board_checks.h"

#include <string>
#include <vector>

#include "common/board_files.h"
#include "platform/dos/board_account.h"
#include "platform/dos/dos_entries.h"

namespace skorv {
namespace {

Outcome stopWithLine(Console& console, std::string_view line, int exitCode) {
  writeLine(console, line);
  if (Outcome o = breakOutcome(console); o.stops()) return o;
  return Outcome::exit(exitCode);
}

// "UTC" time as a lock file holds it ("2027-01-02T19:04:05Z"), to the minute.
std::string shownTime(const std::string& since) {
  if (since.size() < 16 || since[10] != 'T') return since;
  return since.substr(0, 10) + " " + since.substr(11, 5) + " UTC";
}

// The lock file and its holder, and what to do once that run is gone; empty with no lock file.
std::string holderLine(const dos::LockHolder& holder) {
  std::string line = dos::kLockFileName;
  switch (holder.known) {
    case dos::HolderKnown::kNone:
      return {};
    case dos::HolderKnown::kNamed:
      line += ": " + holder.stamp.program + " " + std::to_string(holder.stamp.pid) + " on host " +
              holder.stamp.host + " since " + shownTime(holder.stamp.since) +
              "; remove it if that run is no longer running";
      return line;
    case dos::HolderKnown::kUnreadable:
      line += " cannot be read";
      break;
    case dos::HolderKnown::kMalformed:
      line += " names no run";
      break;
  }
  line += "; remove it if no run of SKORV or INSTALL is running on this board";
  return line;
}

}  // namespace

Outcome actAsBoardOwner(Console& console) {
  const dos::BoardAccount account = dos::actAsBoardAccount();
  if (account.error == 0) return Outcome::proceed();
  const std::string line = "Cannot act as the owner of this directory (user " +
                           std::to_string(account.owner) + "): nothing was done";
  return stopWithLine(console, line, kExitAccountNotTaken);
}

Outcome lockBoard(Console& console, dos::DirectoryLock& lock, dos::LockFileUse use) {
  if (Outcome o = refuseAmbiguousNames(console, {dos::kLockFileName}); o.stops()) return o;
  const dos::LockResult result = dos::lockCurrentDirectory(lock, use);
  if (result == dos::LockResult::kDirectoryClosed) {
    return stopWithLine(console,
                        "This directory cannot be read, so no lock can be taken: nothing was done",
                        kExitBoardBusy);
  }
  if (result != dos::LockResult::kHeldElsewhere) return Outcome::proceed();
  writeLine(console, "Another run of SKORV or INSTALL holds this directory: nothing was done");
  const std::string holder = holderLine(lock.holder);
  if (holder.empty()) {
    if (Outcome o = breakOutcome(console); o.stops()) return o;
    return Outcome::exit(kExitBoardBusy);
  }
  return stopWithLine(console, holder, kExitBoardBusy);
}

Outcome proveBoardLock(Console& console, const dos::DirectoryLock& lock) {
  if (dos::lockStillHeld(lock)) return Outcome::proceed();
  return refuseLostLock(console);
}

Outcome refuseLostLock(Console& console) {
  std::string line = dos::kLockFileName;
  line += " is no longer this run's own: nothing was replaced";
  return stopWithLine(console, line, kExitBoardBusy);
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

Outcome refuseHeldFile(Console& console, std::string_view name) {
  // A node of the board is what holds the user file open.
  const std::string line =
      name == kUserFileName
          ? std::string("USER.CTL is open in another program (a board node?): nothing was replaced")
          : std::string(name) + " is open in another program: nothing was replaced";
  return stopWithLine(console, line, kExitUserFileInUse);
}

Outcome refuseOwnerNotKept(Console& console, const dos::Replacement& replacement) {
  const std::string line = "The new " + replacement.name + " cannot keep its owner (user " +
                           std::to_string(replacement.replaced.owner) + ", group " +
                           std::to_string(replacement.replaced.group) + "): nothing was done";
  return stopWithLine(console, line, kExitAccountNotTaken);
}

}  // namespace skorv
