#include <string>

#include "platform/dos/failure_reasons.h"
#include "platform/dos/windows/system_files.h"

namespace dos {
namespace {

// Not named by every version of the Windows headers.
constexpr DWORD kDiskQuotaExceeded = 1295;  // ERROR_DISK_QUOTA_EXCEEDED

}  // namespace

std::string systemErrorText(int code) {
  char text[512] = "";
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
  std::string message(text, length);
  // The system's text ends its sentence and its line.
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "Windows error " + std::to_string(code) : message;
}

Error dosErrorOf(int code) {
  return fromWindowsError(static_cast<DWORD>(code));
}

std::string runningAccount() {
  return "this account";
}

// GetLastError                                          DOS error
// 0                                                     0    success
// ERROR_FILE_NOT_FOUND                                  2    file not found
// ERROR_PATH_NOT_FOUND, ERROR_INVALID_NAME,             3    path not found
//   ERROR_BAD_PATHNAME, ERROR_FILENAME_EXCED_RANGE,
//   ERROR_DIRECTORY, ERROR_INVALID_DRIVE
// ERROR_TOO_MANY_OPEN_FILES                             4    too many open files
// ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION,         5    access denied
//   ERROR_LOCK_VIOLATION, ERROR_WRITE_PROTECT,
//   ERROR_FILE_EXISTS, ERROR_ALREADY_EXISTS,
//   ERROR_NOT_SAME_DEVICE, ERROR_DIR_NOT_EMPTY,
//   ERROR_CANNOT_MAKE, ERROR_PRIVILEGE_NOT_HELD
// ERROR_HANDLE_DISK_FULL, ERROR_DISK_FULL,              101  disk full
//   ERROR_DISK_QUOTA_EXCEEDED, ERROR_FILE_TOO_LARGE
// ERROR_INVALID_HANDLE                                  103  file not open
// ERROR_NOT_READY, ERROR_DEV_NOT_EXIST                  152  drive not ready
// ERROR_SEEK, ERROR_NEGATIVE_SEEK                       156  seek error
// everything else                                       162  hardware failure
Error fromWindowsError(DWORD code) {
  if (code != ERROR_SUCCESS) noteSystemError(static_cast<int>(code));
  switch (code) {
    case ERROR_SUCCESS:
      return kOk;
    case ERROR_FILE_NOT_FOUND:
      return kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_DRIVE:
      return kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_NOT_SAME_DEVICE:
    case ERROR_DIR_NOT_EMPTY:
    case ERROR_CANNOT_MAKE:
    case ERROR_PRIVILEGE_NOT_HELD:
      return kAccessDenied;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case kDiskQuotaExceeded:
    case ERROR_FILE_TOO_LARGE:
      return kDiskFull;
    case ERROR_INVALID_HANDLE:
      return kFileNotOpen;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
      return kDriveNotReady;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK:
      return kSeekError;
    default:
      return kDeviceError;
  }
}

std::wstring wideName(std::string_view name) {
  if (name.empty()) return {};
  const int size = static_cast<int>(name.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, name.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, name.data(), size, wide.data(), length);
  return wide;
}

std::string narrowName(const wchar_t* name) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string narrow(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, name, -1, narrow.data(), length, nullptr, nullptr);
  narrow.pop_back();  // the terminating null
  return narrow;
}

}  // namespace dos
