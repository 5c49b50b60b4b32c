#include "ratio/user_file_replacement.h"

#include <string>
#include <utility>

namespace skorv {
namespace {

// Erases the backup of the previous rewriting run when it can be opened, and gives its entry. One
// that cannot be opened (a symbolic link is not opened) stays, and the rename onto its name fails.
FileFailure eraseOldBackup(std::string& oldEntry) {
  dos::File backup;
  if (dos::openForReading(backup, kBackupUserFileName) != dos::kOk) return {};
  const bool linked = backup.throughLink;
  std::string entry = backup.entry;
  if (dos::Error e = dos::close(backup); e != dos::kOk) {
    return failureOf(e, "close", kBackupUserFileName);
  }
  if (linked) return {};
  oldEntry = std::move(entry);
  return failureOf(dos::erase(oldEntry), "erase", kBackupUserFileName);
}

// True when the user file's entry still holds the file the run opened, as it was then.
bool unchangedDuringRun(const dos::File& userFile) {
  dos::FileIdentity now;
  return dos::identityOf(userFile.entry, now) == dos::kOk &&
         dos::unchangedSince(now, userFile.identity);
}

}  // namespace

bool createTemporaryUserFile(TemporaryUserFile& temporary, const dos::FileIdentity& userFile) {
  dos::File named;
  if (dos::createFresh(named, kTemporaryUserFileName) != dos::kOk ||
      dos::copyOwnerAndMode(named, userFile) != dos::kOk ||
      dos::copyKeptAttributes(kUserFileName, named.entry) != dos::kOk) {
    return false;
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
  return true;
}

FileFailure closeTemporaryUserFile(TemporaryUserFile& temporary) {
  // The new file reaches the disk before any name changes; a failed sync is never retried.
  if (FileFailure f = failureOf(dos::sync(temporary.file), "sync", temporary.file); f.failed()) {
    return f;
  }
  if (temporary.file.unnamed) {
    // The empty file made at start-up gives up its name to the complete one.
    if (dos::Error e = dos::erase(temporary.entry); e != dos::kOk && e != dos::kFileNotFound) {
      return failureOf(e, "erase", kTemporaryUserFileName);
    }
    if (FileFailure f =
            failureOf(dos::linkUnnamed(temporary.file, temporary.entry), "link", temporary.file);
        f.failed()) {
      return f;
    }
  }
  return failureOf(dos::close(temporary.file), "close", temporary.file);
}

SwapEnd replaceUserFile(TemporaryUserFile& temporary, const dos::File& userFile) {
  // A write between this test and the rename below is still possible, if far less likely.
  if (!unchangedDuringRun(userFile)) return {.failure = {}, .userFileChanged = true};
  std::string oldBackup;
  if (FileFailure f = eraseOldBackup(oldBackup); f.failed()) return {f};
  const std::string backup =
      oldBackup.empty() ? dos::spelledLike(kBackupUserFileName, userFile.entry) : oldBackup;
  if (FileFailure f = failureOf(dos::renameNoReplace(userFile.entry, backup), "rename", userFile);
      f.failed()) {
    return {f};
  }
  temporary.swapBegun = true;
  return {failureOf(dos::renameNoReplace(temporary.file.entry, userFile.entry), "rename",
                    temporary.file)};
}

void discardTemporaryUserFile(TemporaryUserFile& temporary) {
  if (temporary.entry.empty() || temporary.swapBegun) return;
  // Let go without writing what the buffer still holds: the file goes.
  temporary.file = dos::File{};
  (void)dos::erase(temporary.entry);
  temporary.entry.clear();
}

}  // namespace skorv
