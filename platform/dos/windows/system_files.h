// What the Windows side of the DOS files shares: the DOS error numbers of Windows' error codes,
// names as the wide strings the Win32 calls take, and the handle behind a File's descriptor.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/dos/dos_file.h"

namespace dos {

// The DOS error number for a GetLastError code. Most are the same numbers (2, 3, 4, 5); sharing
// and lock violations are 5, a full disk 101, an invalid handle 103.
Error fromWindowsError(DWORD code);
// The DOS error number of the last failed Win32 call.
inline Error lastWindowsError() {
  return fromWindowsError(GetLastError());
}

// A name in bytes (ASCII for every board file; UTF-8 otherwise) as UTF-16.
std::wstring wideName(std::string_view name);
// A UTF-16 name as UTF-8 bytes.
std::string narrowName(const wchar_t* name);

// The Win32 handle a File's descriptor stands for.
HANDLE handleOf(const File& file);

}  // namespace dos
