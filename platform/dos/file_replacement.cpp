#include "platform/dos/file_replacement.h"

#include <utility>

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

}  // namespace

Error beginReplacement(Replacement& replacement, std::string_view name,
                       std::string_view temporaryName, std::span<const FileIdentity> guarded) {
  replacement = Replacement{};
  File present;
  bool exists = false;
  if (const Error e = openExisting(present, name); e == kOk) {
    exists = true;
    for (const FileIdentity& kept : guarded) {
      if (sameFile(present.identity, kept)) return kAccessDenied;
    }
    if (const Error e2 = pathReached(present, replacement.target); e2 != kOk) return e2;
    if (const Error e2 = close(present); e2 != kOk) return e2;
  } else if (e != kFileNotFound) {
    return e;
  } else {
    replacement.target = resolveName(name);
  }
  replacement.directory = directoryOf(replacement.target);
  File created;
  const std::string temporary = beside(replacement.directory, temporaryName);
  if (const Error e = createFresh(created, temporary); e != kOk) return e;
  replacement.temporary = temporary;
  const Error given =
      exists ? copyOwnerAndMode(created, present.identity) : applyCreationMode(created);
  Error kept = kOk;
  if (given == kOk && exists) kept = copyKeptAttributes(replacement.target, temporary);
  created.name = std::string(name);
  replacement.file = std::move(created);
  if (given != kOk || kept != kOk) {
    discardReplacement(replacement);
    return given != kOk ? given : kept;
  }
  return kOk;
}

Error putInPlace(Replacement& replacement) {
  if (const Error e = renameReplacing(replacement.temporary, replacement.target); e != kOk) {
    return e;
  }
  replacement.temporary.clear();
  return kOk;
}

void discardReplacement(Replacement& replacement) {
  if (replacement.temporary.empty()) return;
  replacement.file = File{};
  (void)erase(replacement.temporary);
  replacement.temporary.clear();
}

}  // namespace dos
