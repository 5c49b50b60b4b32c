#include "ratio/user_file_replacement.h"

namespace skorv {
namespace {

constexpr char kUserFileName[] = "USER.CTL";

Outcome stopOnError(Console& console, dos::Error error, std::string_view location) {
  if (error != dos::kOk) return failedOperation(console, error, location);
  return Outcome::proceed();
}

// Erases the backup of the previous rewriting run when it can be opened. One that cannot be
// opened stays, and the rename onto its name fails.
Outcome eraseOldBackup(Console& console) {
  dos::File backup;
  if (dos::openForReading(backup, kBackupUserFileName) != dos::kOk) return Outcome::proceed();
  if (Outcome o = stopOnError(console, dos::close(backup), "close USER.OLX"); o.stops()) return o;
  return stopOnError(console, dos::erase(kBackupUserFileName), "erase USER.OLX");
}

}  // namespace

Outcome createTemporaryUserFile(Console& console, dos::File& temporary) {
  if (dos::create(temporary, kTemporaryUserFileName) != dos::kOk) {
    setForeground(console, 140);
    writeLine(console, "      Unable to OPEN USER.CTL file ");
    setForeground(console, 7);
    if (Outcome o = breakOutcome(console); o.stops()) return o;
    return Outcome::exit(1);
  }
  writeLine(console, "AUTODOWNGRADE MODE ACTIVATED");
  return breakOutcome(console);
}

Outcome writeRecord(Console& console, dos::File& temporary, const UserRecord& user) {
  moveCursor(console, 10, 3);
  writeLine(console, "WRITING RECORD......");
  if (Outcome o = breakOutcome(console); o.stops()) return o;
  return stopOnError(console, writeUser(temporary, user), "write $$USER!.CTL");
}

Outcome replaceUserFile(Console& console, dos::File& temporary) {
  // The new file reaches the disk before any name changes; a failed sync is never retried.
  if (Outcome o = stopOnError(console, dos::sync(temporary), "sync $$USER!.CTL"); o.stops()) {
    return o;
  }
  if (Outcome o = stopOnError(console, dos::close(temporary), "close $$USER!.CTL"); o.stops()) {
    return o;
  }
  if (Outcome o = eraseOldBackup(console); o.stops()) return o;
  if (Outcome o = stopOnError(console, dos::renameNoReplace(kUserFileName, kBackupUserFileName),
                              "rename USER.CTL");
      o.stops()) {
    return o;
  }
  if (Outcome o = stopOnError(console, dos::renameNoReplace(kTemporaryUserFileName, kUserFileName),
                              "rename $$USER!.CTL");
      o.stops()) {
    return o;
  }
  return stopOnError(console, dos::syncDirectory(), "sync directory");
}

}  // namespace skorv
