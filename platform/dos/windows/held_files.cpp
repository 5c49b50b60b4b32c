// The Windows primitives of files held alone: an open that shares nothing tells whether another
// process has the file open and keeps every other open out while it lives; the renames and the
// removal of a file held go through its handle, so that they act on that very file whatever its
// name holds by then. Whether a file can be removed is asked by an open for deletion that shares
// everything: only another program's open that does not share deletion meets it.
#include <windows.h>

#include <cstddef>
#include <cwchar>
#include <vector>

#include "platform/dos/system_file_system.h"
#include "platform/dos/windows/system_files.h"

namespace dos {

Error SystemFileSystem::openAlone(const std::string& entry, OpenedFile& opened, LockResult& alone) {
  const std::wstring name = wideName(entry);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return kAccessDenied;  // a link is not followed
  }
  const HANDLE handle =
      CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code != ERROR_SHARING_VIOLATION) return fromWindowsError(code);
    alone = LockResult::kHeldElsewhere;
    return kOk;
  }
  alone = LockResult::kLocked;
  return adoptHandle(handle, opened);
}

// The new name as a full path, which the rename by handle takes; replacing or not as asked. Like
// a rename by the name elsewhere, it is put on the disk by the directory's sync (syncDirectory):
// Microsoft's documentation promises nothing more of a flush of the file itself, and a flush that
// failed here would report a rename that was done as one that was not.
Error SystemFileSystem::renameOpen(int handle, const std::string&, const std::string& to,
                                   bool replacing) {
  const std::wstring name = wideName(to);
  const DWORD length = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (length == 0) return lastWindowsError();
  std::vector<wchar_t> full(length);
  if (GetFullPathNameW(name.c_str(), length, full.data(), nullptr) == 0) return lastWindowsError();
  const size_t characters = std::wcslen(full.data());
  std::vector<std::byte> buffer(offsetof(FILE_RENAME_INFO, FileName) +
                                (characters + 1) * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = replacing ? TRUE : FALSE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(characters * sizeof(wchar_t));
  std::wmemcpy(rename->FileName, full.data(), characters + 1);
  if (!SetFileInformationByHandle(handleOf(handle), FileRenameInfo, rename,
                                  static_cast<DWORD>(buffer.size()))) {
    const DWORD code = GetLastError();
    return fromWindowsError(code == ERROR_ALREADY_EXISTS ? ERROR_ACCESS_DENIED : code);
  }
  return kOk;
}

Error SystemFileSystem::removeOpen(int handle, const std::string&) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (!SetFileInformationByHandle(handleOf(handle), FileDispositionInfo, &disposition,
                                  sizeof disposition)) {
    return lastWindowsError();
  }
  return kOk;
}

Error SystemFileSystem::checkRemovable(const std::string& entry) {
  const HANDLE handle =
      CreateFileW(wideName(entry).c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    return code == ERROR_SHARING_VIOLATION ? kFileInUse : fromWindowsError(code);
  }
  CloseHandle(handle);
  return kOk;
}

}  // namespace dos
