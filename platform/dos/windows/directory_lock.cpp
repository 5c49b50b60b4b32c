#include "platform/dos/directory_lock.h"

#include <windows.h>

#include <cwchar>

namespace dos {
namespace {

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

}  // namespace

DirectoryLock::~DirectoryLock() {
  if (held >= 0) CloseHandle(reinterpret_cast<HANDLE>(held));
}

LockResult lockCurrentDirectory(DirectoryLock& lock) {
  if (lock.held >= 0) return LockResult::kLocked;
  const HANDLE directory = CreateFileW(L".", FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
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
  lock.held = reinterpret_cast<intptr_t>(mutex);
  return LockResult::kLocked;
}

}  // namespace dos
