// The Windows primitives of directory entries: listing, looking up, removing, renaming, syncing
// and the board's lock.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cwchar>

#include "platform/dos/system_file_system.h"
#include "platform/dos/windows/system_files.h"

namespace dos {
namespace {

// A rename by the name "does not return until the file has actually been moved on the disk", as
// Microsoft documents MoveFileEx with this flag (docs/DEVELOPING.md says what that promises).
constexpr DWORD kRenameFlags = MOVEFILE_WRITE_THROUGH;

// A directory cannot be locked on Windows, so the lock is a named mutex that names the
// directory by its disk and file index: every run in the same directory, under whatever path or
// link it was reached, asks for the same name. It lives while a run holds it open and goes with
// the process, however it ends. The global namespace reaches runs of every session (a service
// and the operator's desktop); where it may not be used, the session's own is.
HANDLE createBoardMutex(const BY_HANDLE_FILE_INFORMATION& directory, const wchar_t* space) {
  wchar_t name[96];
  std::swprintf(name, sizeof name / sizeof name[0], L"%ls\\skorv-board-%08lx-%08lx%08lx", space,
                directory.dwVolumeSerialNumber, directory.nFileIndexHigh, directory.nFileIndexLow);
  return CreateMutexW(nullptr, FALSE, name);
}

EntryKind kindOf(DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::kDirectory;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::kLink;
  return EntryKind::kRegular;
}

}  // namespace

Error SystemFileSystem::listDirectory(const std::function<void(std::string_view name)>& each) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileExW(L"*", FindExInfoBasic, &found, FindExSearchNameMatch,
                                         nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return lastWindowsError();
  do {
    each(narrowName(found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return kOk;
}

// Looked at itself, an entry gives its attributes; followed, the file it leads to is opened for
// its attributes alone (a directory too).
Error SystemFileSystem::lookUp(const std::string& entry, bool follow, EntryStatus& status) {
  const std::wstring name = wideName(entry);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return lastWindowsError();
  status = EntryStatus{.kind = kindOf(attributes), .identity = {}};
  status.identity.mode = (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  if (!follow) return kOk;
  const HANDLE handle = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return lastWindowsError();
  BY_HANDLE_FILE_INFORMATION info{};
  Error error = GetFileInformationByHandle(handle, &info) ? kOk : lastWindowsError();
  if (error == kOk) {
    status.kind = kindOf(info.dwFileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT));
    error = identityFrom(handle, status.identity);
  }
  CloseHandle(handle);
  return error;
}

// A link is erased as a link.
Error SystemFileSystem::removeEntry(const std::string& entry) {
  return DeleteFileW(wideName(entry).c_str()) ? kOk : lastWindowsError();
}

// Without MOVEFILE_REPLACE_EXISTING a present target, in any case, fails (5).
Error SystemFileSystem::renameNoReplace(const std::string& from, const std::string& to) {
  if (!MoveFileExW(wideName(from).c_str(), wideName(to).c_str(), kRenameFlags)) {
    return lastWindowsError();
  }
  return kOk;
}

Error SystemFileSystem::renameReplacing(const std::string& from, const std::string& to) {
  if (!MoveFileExW(wideName(from).c_str(), wideName(to).c_str(),
                   kRenameFlags | MOVEFILE_REPLACE_EXISTING)) {
    return lastWindowsError();
  }
  return kOk;
}

// FlushFileBuffers on a handle to the directory, opened for writing as the call asks and as a
// directory: the nearest Windows documents to a POSIX directory sync (docs/DEVELOPING.md says
// what it promises and what not). A file system or an account that refuses such a flush as one
// it does not do is no failure.
Error SystemFileSystem::syncDirectory(const std::string& directory) {
  const HANDLE handle = CreateFileW(wideName(directory).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  DWORD code = ERROR_SUCCESS;
  if (handle == INVALID_HANDLE_VALUE) {
    code = GetLastError();
  } else {
    if (!FlushFileBuffers(handle)) code = GetLastError();
    CloseHandle(handle);
  }
  if (code == ERROR_ACCESS_DENIED || code == ERROR_INVALID_FUNCTION ||
      code == ERROR_NOT_SUPPORTED) {
    return kOk;
  }
  return fromWindowsError(code);
}

// Shared for reading alone: while this handle is open no other process may erase, rename or write
// the file (the board's lock file, which every run reads to learn whose it is).
Error SystemFileSystem::createPinned(const std::string& entry, OpenedFile& opened) {
  const HANDLE handle =
      CreateFileW(wideName(entry).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return lastWindowsError();
  FileIdentity identity;
  Error error = identityFrom(handle, identity);
  const int fd = error == kOk ? _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY) : -1;
  if (error == kOk && fd < 0) error = kTooManyOpenFiles;
  if (error != kOk) {
    CloseHandle(handle);
    return error;
  }
  opened = {
      .handle = fd, .identity = identity, .throughLink = false, .reached = {}, .directory = -1};
  return kOk;
}

LockResult SystemFileSystem::lockDirectory(intptr_t& held) {
  const HANDLE directory = CreateFileW(L".", FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (directory == INVALID_HANDLE_VALUE) return LockResult::kUnsupported;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(directory, &info);
  CloseHandle(directory);
  if (!known) return LockResult::kUnsupported;
  HANDLE mutex = createBoardMutex(info, L"Global");
  if (mutex == nullptr) mutex = createBoardMutex(info, L"Local");
  if (mutex == nullptr) return LockResult::kUnsupported;
  // The name existed: another run has it open.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return LockResult::kHeldElsewhere;
  }
  held = reinterpret_cast<intptr_t>(mutex);
  return LockResult::kLocked;
}

void SystemFileSystem::unlockDirectory(intptr_t held) {
  CloseHandle(reinterpret_cast<HANDLE>(held));
}

}  // namespace dos
