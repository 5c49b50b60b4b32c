#include <windows.h>

#include "platform/dos/dos_file.h"
#include "platform/dos/file_system.h"
#include "platform/dos/windows/system_files.h"

namespace dos {
namespace {

// Every rename is on the disk when it returns: there is no directory to sync afterwards.
constexpr DWORD kRenameFlags = MOVEFILE_WRITE_THROUGH;

}  // namespace

namespace system {

void listDirectory(const std::function<void(std::string_view name)>& each) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileExW(L"*", FindExInfoBasic, &found, FindExSearchNameMatch,
                                         nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    each(narrowName(found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

bool entryExists(std::string_view name) {
  return GetFileAttributesW(wideName(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace system

// The file system keeps DOS's rules itself: a read-only file is not erased (5), a missing one is
// 2, and a link is erased as a link.
Error erase(std::string_view name) {
  if (!DeleteFileW(wideName(resolveName(name)).c_str())) return lastWindowsError();
  return kOk;
}

// Without MOVEFILE_REPLACE_EXISTING a present target, in any case, fails (5); a change of case of
// the one entry is a rename like any other.
Error renameNoReplace(std::string_view from, std::string_view to) {
  const std::wstring source = wideName(resolveName(from));
  if (!MoveFileExW(source.c_str(), wideName(to).c_str(), kRenameFlags)) return lastWindowsError();
  return kOk;
}

Error renameReplacing(std::string_view from, std::string_view to) {
  const std::wstring source = wideName(resolveName(from));
  const std::wstring target = wideName(resolveName(to));
  if (!MoveFileExW(source.c_str(), target.c_str(), kRenameFlags | MOVEFILE_REPLACE_EXISTING)) {
    return lastWindowsError();
  }
  return kOk;
}

// An NTFS rename is in the volume's log when it returns (MOVEFILE_WRITE_THROUGH).
Error syncDirectory(std::string_view) {
  return kOk;
}

}  // namespace dos
