#include "platform/dos/file_replacement.h"

#include <utility>
#include <vector>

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

// A failed step of the new file, named as the program names it, or the temporary when the failure
// is that its name holds another file.
FileFailure stepFailure(Error error, std::string_view operation, const Replacement& replacement) {
  return failureOf(error, operation,
                   error == kNotOwnFile ? std::string_view(replacement.temporaryName)
                                        : std::string_view(replacement.file.name));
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
  // Kept open until finishWriting: another run does not take it for a leftover.
  replacement.placeholder = std::move(replacement.file);
  replacement.file = std::move(unnamed);
}

}  // namespace

Error beginReplacement(Replacement& replacement, std::string_view name,
                       std::string_view temporaryName, const ReplacementRules& rules) {
  replacement = Replacement{};
  replacement.name = std::string(name);
  replacement.temporaryName = std::string(temporaryName);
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
  if (!rules.into.empty()) {
    // A preview: the board's file was checked as for a replacement; the new one goes elsewhere,
    // as a new file there.
    replacement.directory = std::string(rules.into);
    replacement.target = beside(replacement.directory, name);
    replacement.directoryHeld = Descriptor{};
    exists = false;
  }
  std::vector<FileIdentity> runsOwn(rules.guarded.begin(), rules.guarded.end());
  if (rules.openedAs != nullptr) runsOwn.push_back(*rules.openedAs);
  File created;
  if (const Error e = createFresh(created, beside(replacement.directory, temporaryName), runsOwn);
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
  // A file without a name is made in the board's directory, and could be given none elsewhere.
  if (rules.unnamedWhereAble && rules.into.empty()) {
    writeUnnamedWhereAble(replacement, exists, replaced);
  }
  return kOk;
}

FileFailure finishWriting(Replacement& replacement) {
  File& file = replacement.file;
  // The new file reaches the disk before any name changes; a failed sync is never retried.
  if (FileFailure f = failureOf(sync(file), "sync", file); f.failed()) return f;
  if (file.unnamed) {
    // The empty file made at the beginning gives up its name to the complete one.
    if (FileFailure f = stepFailure(eraseOwn(replacement.placeholder, replacement.temporary),
                                    "erase", replacement);
        f.failed()) {
      return f;
    }
    // Nothing of it is left to lose.
    (void)close(replacement.placeholder);
    if (FileFailure f = failureOf(linkUnnamed(file, replacement.temporary), "link", file);
        f.failed()) {
      return f;
    }
    noteTemporary(replacement.temporary, file.identity);
  }
  return {};
}

bool stillUnderItsName(const Replacement& replacement) {
  return entryHolds(replacement.temporary, replacement.file.identity);
}

FileFailure putInPlace(Replacement& replacement) {
  // From the first rename on, the new files are what the run has made of the board: kept.
  keepTemporaries();
  if (const Error e = replaceByOwn(replacement.file, replacement.temporary, replacement.target);
      e != kOk) {
    return stepFailure(e, "rename", replacement);
  }
  replacement.temporary.clear();
  if (replacement.file.fd < 0) return {};
  return failureOf(close(replacement.file), "close", replacement.file);
}

void discardReplacement(Replacement& replacement) {
  if (replacement.temporary.empty() || replacement.oldKept) return;
  // Only the run's own file goes; let go without writing what the buffer still holds.
  File& named = replacement.placeholder.fd >= 0 ? replacement.placeholder : replacement.file;
  forgetTemporary(replacement.temporary);
  (void)eraseOwn(named, replacement.temporary);
  replacement.placeholder = File{};
  replacement.file = File{};
  replacement.temporary.clear();
}

}  // namespace dos
