// The Windows primitives of open files: opening, creating, the identity, reading, writing,
// syncing and the attributes kept.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include <algorithm>
#include <string>

#include "platform/dos/system_file_system.h"
#include "platform/dos/windows/system_files.h"

namespace dos {
namespace {

// File times count 100 ns from 1601; identities count nanoseconds from 1970.
constexpr int64_t kTicksFrom1601To1970 = 116'444'736'000'000'000;
// What a read or write asks of one Win32 call at most.
constexpr size_t kLargestTransfer = 1u << 30;
// The permission bits a file's identity carries: the read-only attribute, or none.
constexpr uint32_t kReadOnlyMode = 0444;
constexpr uint32_t kWritableMode = 0666;

int64_t nanosecondsSince1970(int64_t ticks) {
  return (ticks - kTicksFrom1601To1970) * 100;
}

int64_t ticksOf(const FILETIME& time) {
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) |
                              time.dwLowDateTime);
}

// True when the entry is a symbolic link or junction to the open file: it has the reparse
// attribute, or the file lies elsewhere than in the current directory under that name. (wine
// shows a Unix symbolic link as a plain file, with no reparse attribute; its final path is the
// link's target.)
bool reachedThroughLink(HANDLE handle, const std::string& entry) {
  const std::wstring name = wideName(entry);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return true;
  }
  const HANDLE directory = CreateFileW(L".", FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (directory == INVALID_HANDLE_VALUE) return false;
  std::wstring expected = finalPath(directory);
  CloseHandle(directory);
  if (expected.empty()) return false;
  // The root of a drive ("\\?\M:\") ends with its separator already.
  if (expected.back() != L'\\') expected += L'\\';
  expected += name;
  const std::wstring actual = finalPath(handle);
  if (actual.empty()) return false;
  return CompareStringOrdinal(actual.c_str(), static_cast<int>(actual.size()), expected.c_str(),
                              static_cast<int>(expected.size()), TRUE) != CSTR_EQUAL;
}

HANDLE openHandle(const std::string& entry, DWORD access, DWORD disposition) {
  return CreateFileW(wideName(entry).c_str(), access, kShareAll, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Takes over a handle just opened, or closes it and refuses anything but a file on a disk (a
// device such as NUL or COM1, a pipe: 5).
Error opened(HANDLE handle, const std::string& entry, OpenedFile& file) {
  FileIdentity identity;
  Error error =
      GetFileType(handle) == FILE_TYPE_DISK ? identityFrom(handle, identity) : kAccessDenied;
  int fd = -1;
  if (error == kOk) {
    fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (fd < 0) error = kTooManyOpenFiles;
  }
  if (error != kOk) {
    CloseHandle(handle);
    return error;
  }
  file = {.handle = fd, .identity = identity, .throughLink = false, .reached = {}, .directory = -1};
  if (entry.empty() || !reachedThroughLink(handle, entry)) return kOk;
  // The file itself, by its handle: not the link, which may change.
  const std::wstring final = finalPath(handle);
  if (final.empty()) {
    error = lastWindowsError();
    _close(fd);
    return error;
  }
  file.throughLink = true;
  file.reached = narrowName(final.c_str());
  return kOk;
}

OVERLAPPED at(uint64_t offset) {
  OVERLAPPED overlapped{};
  overlapped.Offset = static_cast<DWORD>(offset);
  overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return overlapped;
}

}  // namespace

Error adoptHandle(HANDLE handle, OpenedFile& file) {
  return opened(handle, std::string(), file);
}

Error identityFrom(HANDLE handle, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandle(handle, &info) ||
      !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
    return lastWindowsError();
  }
  identity =
      FileIdentity{.device = info.dwVolumeSerialNumber,
                   .inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                   .size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
                   .modifiedNs = nanosecondsSince1970(ticksOf(info.ftLastWriteTime)),
                   .changedNs = nanosecondsSince1970(basic.ChangeTime.QuadPart),
                   .owner = 0,
                   .group = 0,
                   .mode = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? kReadOnlyMode
                                                                                  : kWritableMode};
  return kOk;
}

std::wstring finalPath(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length);
  }
}

// wine lets a process it runs as root open a read-only file for writing: the DOS layer refuses
// it above.
Error SystemFileSystem::openRegular(const std::string& entry, bool writing, OpenedFile& file) {
  const HANDLE handle =
      openHandle(entry, writing ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) return lastWindowsError();
  return opened(handle, entry, file);
}

// A new file takes the permissions its directory gives. While this run holds it no other process
// may rename or remove it (it is not shared for deletion); the run renames and removes it through
// the handle (held_files.cpp).
Error SystemFileSystem::createExclusive(const std::string& entry, OpenedFile& file) {
  const HANDLE handle = CreateFileW(wideName(entry).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return lastWindowsError();
  return opened(handle, std::string(), file);
}

// Windows has no file that lives without a name until it is given one: the named temporary file
// is used.
Error SystemFileSystem::createUnnamed(OpenedFile&) {
  return kAccessDenied;
}

Error SystemFileSystem::linkUnnamed(int, const std::string&) {
  return kAccessDenied;
}

Error SystemFileSystem::status(int handle, FileIdentity& identity) {
  return identityFrom(handleOf(handle), identity);
}

Error SystemFileSystem::readAt(int handle, uint8_t* data, size_t size, uint64_t offset,
                               size_t& got) {
  OVERLAPPED overlapped = at(offset);
  DWORD read = 0;
  got = 0;
  if (!ReadFile(handleOf(handle), data, static_cast<DWORD>(std::min(size, kLargestTransfer)), &read,
                &overlapped)) {
    const DWORD code = GetLastError();
    return code == ERROR_HANDLE_EOF ? kOk : fromWindowsError(code);
  }
  got = read;
  return kOk;
}

Error SystemFileSystem::writeAt(int handle, std::span<const uint8_t> bytes, uint64_t offset,
                                size_t& written) {
  OVERLAPPED overlapped = at(offset);
  DWORD done = 0;
  written = 0;
  if (!WriteFile(handleOf(handle), bytes.data(),
                 static_cast<DWORD>(std::min(bytes.size(), kLargestTransfer)), &done,
                 &overlapped)) {
    return lastWindowsError();
  }
  written = done;
  return kOk;
}

Error SystemFileSystem::setSize(int handle, uint64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFileInformationByHandle(handleOf(handle), FileEndOfFileInfo, &end, sizeof end)) {
    return lastWindowsError();
  }
  return kOk;
}

// Windows allocates a file's clusters as it grows; no reservation is made, and the writes go on
// as they would without one.
bool SystemFileSystem::reserve(int, uint64_t, uint64_t) {
  return false;
}

// FILE_FLAG_NO_BUFFERING is given only where a handle is made (CreateFileW, ReOpenFile), never to
// an open one: the writes go through the system's cache.
bool SystemFileSystem::bypassCache(int, bool) {
  return false;
}

// Nothing is read past the cache here (see bypassCache): the answer changes nothing.
bool SystemFileSystem::inCache(int, uint64_t, size_t) {
  return true;
}

Error SystemFileSystem::syncFile(int handle) {
  return FlushFileBuffers(handleOf(handle)) ? kOk : lastWindowsError();
}

Error SystemFileSystem::close(int handle) {
  // Closing the descriptor closes its handle.
  return _close(handle) == 0 ? kOk : kFileNotOpen;
}

// A new file takes the permissions its directory gives, as the user file beside it did; there is
// no owner to give away (the security descriptor is copyKeptAttributes'). The read-only
// attribute is never copied: only a writable file is replaced.
Error SystemFileSystem::giveOwnerAndMode(int, const FileIdentity&) {
  return kOk;
}

Error SystemFileSystem::giveCreationMode(int) {
  return kOk;
}

Error SystemFileSystem::copyKeptAttributes(const std::string& from, const std::string& to) {
  const std::wstring source = wideName(from);
  std::wstring target = wideName(to);
  const DWORD attributes = GetFileAttributesW(source.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return lastWindowsError();
  // Not the read-only attribute: a file that is to be written or replaced never has it.
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  if (!SetFileAttributesW(target.c_str(),
                          (attributes & kKept) != 0 ? attributes & kKept : FILE_ATTRIBUTE_NORMAL)) {
    return lastWindowsError();
  }
  // The access list as the file has it: an inherited one stays inherited, an explicit one is
  // given to the new file as it stands.
  constexpr SECURITY_INFORMATION kWhat =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PSID owner = nullptr;
  PSID group = nullptr;
  PACL access = nullptr;
  if (GetNamedSecurityInfoW(source.c_str(), SE_FILE_OBJECT, kWhat, &owner, &group, &access, nullptr,
                            &descriptor) != ERROR_SUCCESS) {
    return kOk;  // a file system without security descriptors (FAT): nothing to keep
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  SECURITY_INFORMATION given = kWhat;
  given |= (control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                              : UNPROTECTED_DACL_SECURITY_INFORMATION;
  // Only an owner this account may give is given; the access list is given in any case.
  DWORD result =
      SetNamedSecurityInfoW(target.data(), SE_FILE_OBJECT, given, owner, group, access, nullptr);
  if (result != ERROR_SUCCESS) {
    result =
        SetNamedSecurityInfoW(target.data(), SE_FILE_OBJECT,
                              given & ~static_cast<SECURITY_INFORMATION>(
                                          OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION),
                              nullptr, nullptr, access, nullptr);
  }
  LocalFree(descriptor);
  return result == ERROR_SUCCESS ? kOk : fromWindowsError(result);
}

}  // namespace dos
