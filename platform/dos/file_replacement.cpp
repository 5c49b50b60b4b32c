#include "platform/dos/file_replacement.h"

#include <utility>

#include "platform/dos/run_temporaries.h"

namespace dos {
namespace {

// The directory part of a path, "." for a name alone.
std::string directoryOf(const std::string& path) {
  const size_t separator = path.find_last_of("/\\");
  if (separator == std::string::npos) return ".";
  return separator == 0 ? path.substr(0, 1) : path.substr(0, separator);
}

std::string beside(const std::string& directory, std::string_view name) {
  if (directory == ".") return std::string(name);
  std::string path = directory;
  if (path.back() != '/' && path.back() != '\\')
    path += path.find('\\') == std::string::npos ? '/' : '\\';
  return path.append(name);
}

// The file a present name means, checked: a writable regular file, none of the guarded. Absent,
// `exists` is false and the target is the name's entry.
Error findReplaced(Replacement& replacement, std::string_view name,
                   std::span<const FileIdentity> guarded, bool& exists, FileIdentity& identity) {
  File present;
  const Error e = openExisting(present, name);
  if (e == kFileNotFound) {
    exists = false;
    replacement.target = resolveName(name);
    return kOk;
  }
  if (e != kOk) return e;
  exists = true;
  identity = present.identity;
  for (const FileIdentity& kept : guarded) {
    if (sameFile(present.identity, kept)) return kAccessDenied;
  }
  replacement.target = pathReached(present);
  replacement.directoryHeld = std::move(present.directory);
  return close(present);
}

// The owner and mode of the file replaced, or those of a new file.
Error giveAttributes(File& file, bool exists, const FileIdentity& replaced) {
  return exists ? copyOwnerAndMode(file, replaced) : applyCreationMode(file);
}

// The file without a name that takes the place of the named one, where the file system has such
// files; the named one stays, empty, until finishWriting.
void writeUnnamedWhereAble(Replacement& replacement, bool exists, const FileIdentity& replaced) {
  File unnamed;
  if (!createUnnamed(unnamed, replacement.name)) return;
  if (giveAttributes(unnamed, exists, replaced) != kOk) {
    (void)close(unnamed);
    return;
  }
  (void)close(replacement.file);
  replacement.file = std::move(unnamed);
}

// Erases the previous backup when it can be opened, and gives its entry. One that cannot be
// opened (a symbolic link is not opened) stays, and the rename onto its name fails.
FileFailure eraseOldBackup(std::string_view backupName, std::string& oldEntry) {
  File backup;
  if (openForReading(backup, backupName) != kOk) return {};
  const bool linked = backup.throughLink;
  std::string entry = backup.entry;
  if (const Error e = close(backup); e != kOk) return failureOf(e, "close", backupName);
  if (linked) return {};
  oldEntry = std::move(entry);
  return failureOf(erase(oldEntry), "erase", backupName);
}

}  // namespace

Error beginReplacement(Replacement& replacement, std::string_view name,
                       std::string_view temporaryName, const ReplacementRules& rules) {
  replacement = Replacement{};
  replacement.name = std::string(name);
  bool exists = rules.openedAs != nullptr;
  FileIdentity replaced = exists ? *rules.openedAs : FileIdentity{};
  if (exists) {
    replacement.target = resolveName(name);
  } else if (const Error e = findReplaced(replacement, name, rules.guarded, exists, replaced);
             e != kOk) {
    return e;
  }
  replacement.directory = directoryOf(replacement.target);
  replacement.replaced = replaced;
  File created;
  if (const Error e = createFresh(created, beside(replacement.directory, temporaryName));
      e != kOk) {
    return e;
  }
  replacement.temporary = created.entry;
  noteTemporary(replacement.temporary, created.identity);
  created.name = replacement.name;
  replacement.file = std::move(created);
  Error given = giveAttributes(replacement.file, exists, replaced);
  if (given == kOk && exists) given = copyKeptAttributes(replacement.target, replacement.temporary);
  if (given != kOk) {
    discardReplacement(replacement);
    return given;
  }
  if (rules.unnamedWhereAble) writeUnnamedWhereAble(replacement, exists, replaced);
  return kOk;
}

FileFailure finishWriting(Replacement& replacement) {
  File& file = replacement.file;
  // The new file reaches the disk before any name changes; a failed sync is never retried.
  if (FileFailure f = failureOf(sync(file), "sync", file); f.failed()) return f;
  if (file.unnamed) {
    // The empty file made at the beginning gives up its name to the complete one.
    if (const Error e = erase(replacement.temporary); e != kOk && e != kFileNotFound) {
      return failureOf(e, "erase", file);
    }
    if (FileFailure f = failureOf(linkUnnamed(file, replacement.temporary), "link", file);
        f.failed()) {
      return f;
    }
    noteTemporary(replacement.temporary, file.identity);
  }
  return failureOf(close(file), "close", file);
}

Error putInPlace(Replacement& replacement) {
  // From the first rename on, the new files are what the run has made of the board: kept.
  keepTemporaries();
  if (const Error e = renameReplacing(replacement.temporary, replacement.target); e != kOk) {
    return e;
  }
  replacement.temporary.clear();
  return kOk;
}

KeptSwapEnd putInPlaceKeepingOld(Replacement& replacement, std::string_view backupName,
                                 const FileIdentity& openedAs) {
  // A write between this test and the rename below is still possible, if far less likely.
  FileIdentity now;
  if (identityOf(replacement.target, now) != kOk || !unchangedSince(now, openedAs)) {
    return {.failure = {}, .oldChanged = true};
  }
  keepTemporaries();
  std::string oldBackup;
  if (FileFailure f = eraseOldBackup(backupName, oldBackup); f.failed()) return {f};
  const std::string backup =
      oldBackup.empty() ? spelledLike(backupName, replacement.target) : oldBackup;
  if (FileFailure f =
          failureOf(renameNoReplace(replacement.target, backup), "rename", replacement.name);
      f.failed()) {
    return {f};
  }
  replacement.oldKept = true;
  if (FileFailure f = failureOf(renameNoReplace(replacement.temporary, replacement.target),
                                "rename", replacement.file);
      f.failed()) {
    return {f};
  }
  replacement.temporary.clear();
  return {};
}

void discardReplacement(Replacement& replacement) {
  if (replacement.temporary.empty() || replacement.oldKept) return;
  // Let go without writing what the buffer still holds: the file goes.
  replacement.file = File{};
  forgetTemporary(replacement.temporary);
  (void)erase(replacement.temporary);
  replacement.temporary.clear();
}

}  // namespace dos
