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

Outcome createTemporaryUserFile(Console& console, TemporaryUserFile& temporary) {
  if (dos::create(temporary.file, kTemporaryUserFileName) != dos::kOk) {
    setForeground(console, 140);
    writeLine(console, "      Unable to OPEN USER.CTL file ");
    setForeground(console, 7);
    if (Outcome o = breakOutcome(console); o.stops()) return o;
    return Outcome::exit(1);
  }
  writeLine(console, "AUTODOWNGRADE MODE ACTIVATED");
  return breakOutcome(console);
}

Outcome writeRecord(Console& console, TemporaryUserFile& temporary, const UserRecord& user) {
  temporary.progress.write(console);
  if (Outcome o = breakOutcome(console); o.stops()) return o;
  return stopOnError(console, writeUser(temporary.file, user), "write $$USER!.CTL");
}

Outcome replaceUserFile(Console& console, TemporaryUserFile& temporary) {
  // The new file reaches the disk before any name changes; a failed sync is never retried.
  if (Outcome o = stopOnError(console, dos::sync(temporary.file), "sync $$USER!.CTL"); o.stops()) {
    return o;
  }
  if (Outcome o = stopOnError(console, dos::close(temporary.file), "close $$USER!.CTL");
      o.stops()) {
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
