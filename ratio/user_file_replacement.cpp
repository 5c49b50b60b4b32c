#include "ratio/user_file_replacement.h"
#include "platform/screen/text_colours.h"

#include <string>
#include <utility>

namespace skorv {
namespace {

// Erases the backup of the previous rewriting run when it can be opened, and gives its entry. One
// that cannot be opened (a symbolic link is not opened) stays, and the rename onto its name fails.
Outcome eraseOldBackup(Console& console, std::string& oldEntry) {
  dos::File backup;
  if (dos::openForReading(backup, kBackupUserFileName) != dos::kOk) return Outcome::proceed();
  const bool linked = backup.throughLink;
  if (Outcome o = stopOnError(console, dos::close(backup), "close", backup); o.stops()) return o;
  if (linked) return Outcome::proceed();
  oldEntry = backup.entry;
  return stopOnError(console, dos::erase(backup.entry), "erase", kBackupUserFileName);
}

// True when the user file's entry still holds the file the run opened, as it was then.
bool unchangedDuringRun(const dos::File& userFile) {
  dos::FileIdentity now;
  return dos::identityOf(userFile.entry, now) == dos::kOk &&
         dos::unchangedSince(now, userFile.identity);
}

Outcome dropChangedRun(Console& console, TemporaryUserFile& temporary) {
  discardTemporaryUserFile(temporary);
  writeLine(console, "USER.CTL changed during the run: nothing was replaced");
  if (Outcome o = breakOutcome(console); o.stops()) return o;
  return Outcome::exit(kExitUserFileChanged);
}

}  // namespace

Outcome createTemporaryUserFile(Console& console, TemporaryUserFile& temporary,
                                const dos::FileIdentity& userFile) {
  dos::File named;
  if (dos::createFresh(named, kTemporaryUserFileName) != dos::kOk ||
      dos::copyOwnerAndMode(named, userFile) != dos::kOk ||
      dos::copyKeptAttributes(kUserFileName, named.entry) != dos::kOk) {
    setForeground(console, kLightRed + kBlink);
    writeLine(console, "      Unable to OPEN USER.CTL file ");
    setForeground(console, kLightGrey);
    if (Outcome o = breakOutcome(console); o.stops()) return o;
    return Outcome::exit(1);
  }
  temporary.entry = named.entry;
  dos::File unnamed;
  if (dos::createUnnamed(unnamed, kTemporaryUserFileName) &&
      dos::copyOwnerAndMode(unnamed, userFile) == dos::kOk) {
    // The named file stays empty until the unnamed one takes its place.
    (void)dos::close(named);
    temporary.file = std::move(unnamed);
  } else {
    if (unnamed.fd >= 0) (void)dos::close(unnamed);
    temporary.file = std::move(named);
  }
  writeLine(console, "AUTODOWNGRADE MODE ACTIVATED");
  return breakOutcome(console);
}

Outcome writeRecord(Console& console, TemporaryUserFile& temporary, const UserRecord& user) {
  temporary.progress.write(console);
  if (Outcome o = breakOutcome(console); o.stops()) return o;
  return stopOnError(console, writeUser(temporary.file, user), "write", temporary.file);
}

Outcome closeTemporaryUserFile(Console& console, TemporaryUserFile& temporary) {
  // The new file reaches the disk before any name changes; a failed sync is never retried.
  if (Outcome o = stopOnError(console, dos::sync(temporary.file), "sync", temporary.file);
      o.stops()) {
    return o;
  }
  if (temporary.file.unnamed) {
    // The empty file made at start-up gives up its name to the complete one.
    if (dos::Error e = dos::erase(temporary.entry); e != dos::kOk && e != dos::kFileNotFound) {
      return failedOperation(console, e, "erase", kTemporaryUserFileName);
    }
    if (Outcome o = stopOnError(console, dos::linkUnnamed(temporary.file, temporary.entry), "link",
                                temporary.file);
        o.stops()) {
      return o;
    }
  }
  return stopOnError(console, dos::close(temporary.file), "close", temporary.file);
}

Outcome replaceUserFile(Console& console, TemporaryUserFile& temporary, const dos::File& userFile) {
  // A write between this test and the rename below is still possible, if far less likely.
  if (!unchangedDuringRun(userFile)) return dropChangedRun(console, temporary);
  std::string oldBackup;
  if (Outcome o = eraseOldBackup(console, oldBackup); o.stops()) return o;
  const std::string backup =
      oldBackup.empty() ? dos::spelledLike(kBackupUserFileName, userFile.entry) : oldBackup;
  if (Outcome o =
          stopOnError(console, dos::renameNoReplace(userFile.entry, backup), "rename", userFile);
      o.stops()) {
    return o;
  }
  temporary.swapBegun = true;
  return stopOnError(console, dos::renameNoReplace(temporary.file.entry, userFile.entry), "rename",
                     temporary.file);
}

void discardTemporaryUserFile(TemporaryUserFile& temporary) {
  if (temporary.entry.empty() || temporary.swapBegun) return;
  // Let go without writing what the buffer still holds: the file goes.
  temporary.file = dos::File{};
  (void)dos::erase(temporary.entry);
  temporary.entry.clear();
}

}  // namespace skorv
