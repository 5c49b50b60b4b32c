// What the Windows side of the DOS files shares: the DOS error numbers of Windows' error codes,
// names as the wide strings the Win32 calls take, and the handle behind a File's descriptor.
#pragma once

#include <io.h>
#include <windows.h>

#include <string>
#include <string_view>

#include "platform/dos/dos_file.h"
#include "platform/dos/file_system.h"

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

// The Win32 handle a descriptor stands for.
inline HANDLE handleOf(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// A board file is shared as on DOS without SHARE: another program may read, write, rename or
// erase it meanwhile (a change made under the run is found by its identity), and this run may
// rename and erase its own open files.
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Takes over a handle just opened on a file of the disk as an open file (anything else: closed,
// 5).
Error adoptHandle(HANDLE handle, OpenedFile& file);
// The identity of the file an open handle stands for.
Error identityFrom(HANDLE handle, FileIdentity& identity);
// The path the handle leads to, every link on the way resolved; empty when it cannot be told.
std::wstring finalPath(HANDLE handle);

}  // namespace dos
