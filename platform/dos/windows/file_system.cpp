#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include <algorithm>
#include <utility>

#include "platform/dos/dos_file.h"
#include "platform/dos/file_system.h"
#include "platform/dos/windows/system_files.h"

namespace dos {
namespace {

// A name that keeps turning up and vanishing again is given up after this.
constexpr int kCreateAttempts = 3;
// File times count 100 ns from 1601; identities count nanoseconds from 1970.
constexpr int64_t kTicksFrom1601To1970 = 116'444'736'000'000'000;
// What a read or write asks of one Win32 call at most.
constexpr size_t kLargestTransfer = 1u << 30;
// The permission bits a file's identity carries: the read-only attribute, or none.
constexpr uint32_t kReadOnlyMode = 0444;
constexpr uint32_t kWritableMode = 0666;

// A board file is shared as on DOS without SHARE: another program may read, write, rename or
// erase it meanwhile (a change made under the run is found by its identity), and this run may
// rename and erase its own open files.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int64_t nanosecondsSince1970(int64_t ticks) {
  return (ticks - kTicksFrom1601To1970) * 100;
}

int64_t ticksOf(const FILETIME& time) {
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) |
                              time.dwLowDateTime);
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

// The path the handle leads to, every link on the way resolved; empty when it cannot be told.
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

// Takes over an open handle, or closes it and refuses anything but a file on a disk (a device
// such as NUL or COM1, a pipe: 5) and, when the file is to be written, a read-only file (5):
// wine lets a process it runs as root open one for writing.
Error adopt(File& file, HANDLE handle, std::string_view name, std::string entry, bool writing) {
  FileIdentity identity;
  Error error =
      GetFileType(handle) == FILE_TYPE_DISK ? identityFrom(handle, identity) : kAccessDenied;
  if (error == kOk && writing && identity.mode == kReadOnlyMode) error = kAccessDenied;
  int fd = -1;
  if (error == kOk) {
    fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (fd < 0) error = kTooManyOpenFiles;
  }
  if (error != kOk) {
    CloseHandle(handle);
    return error;
  }
  file = File{};
  file.fd = fd;
  file.name = std::string(name);
  file.throughLink = !entry.empty() && reachedThroughLink(handle, entry);
  file.entry = std::move(entry);
  file.identity = identity;
  file.size = identity.size;
  return kOk;
}

Error openResolved(File& file, std::string_view name, DWORD access) {
  std::string entry = resolveName(name);
  const HANDLE handle = openHandle(entry, access, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) return lastWindowsError();
  return adopt(file, handle, name, std::move(entry), (access & GENERIC_WRITE) != 0);
}

void closeRefused(File& file) {
  file = File{};
}

Error truncateToEmpty(File& file) {
  const HANDLE handle = handleOf(file);
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) {
    return lastWindowsError();
  }
  file.size = 0;
  return kOk;
}

OVERLAPPED at(uint64_t offset) {
  OVERLAPPED overlapped{};
  overlapped.Offset = static_cast<DWORD>(offset);
  overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return overlapped;
}

}  // namespace

void releaseDescriptor(int fd) {
  _close(fd);
}

HANDLE handleOf(const File& file) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(file.fd));
}

namespace system {

Error readAt(const File& file, uint8_t* data, size_t size, uint64_t offset, size_t& got) {
  OVERLAPPED overlapped = at(offset);
  DWORD read = 0;
  got = 0;
  if (!ReadFile(handleOf(file), data, static_cast<DWORD>(std::min(size, kLargestTransfer)), &read,
                &overlapped)) {
    const DWORD code = GetLastError();
    return code == ERROR_HANDLE_EOF ? kOk : fromWindowsError(code);
  }
  got = read;
  return kOk;
}

Error writeAt(const File& file, std::span<const uint8_t> bytes, uint64_t offset) {
  size_t done = 0;
  while (done < bytes.size()) {
    OVERLAPPED overlapped = at(offset + done);
    DWORD written = 0;
    const auto size = static_cast<DWORD>(std::min(bytes.size() - done, kLargestTransfer));
    if (!WriteFile(handleOf(file), bytes.data() + done, size, &written, &overlapped)) {
      return done > 0 ? kDiskFull : lastWindowsError();
    }
    if (written == 0) return kDiskFull;
    done += written;
  }
  return kOk;
}

Error syncData(const File& file) {
  if (!FlushFileBuffers(handleOf(file))) return lastWindowsError();
  return kOk;
}

Error closeDescriptor(File& file) {
  // Closing the descriptor closes its handle.
  if (_close(file.fd.take()) != 0) return kFileNotOpen;
  return kOk;
}

}  // namespace system

Error openExisting(File& file, std::string_view name) {
  return openResolved(file, name, GENERIC_READ | GENERIC_WRITE);
}

Error openForReading(File& file, std::string_view name) {
  return openResolved(file, name, GENERIC_READ);
}

Error create(File& file, std::string_view name, std::span<const FileIdentity> guarded) {
  const std::string entry = resolveName(name);
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    HANDLE handle = openHandle(entry, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    if (handle != INVALID_HANDLE_VALUE) {
      // Truncated only once it is known to be a file on a disk and none of the guarded.
      if (const Error error = adopt(file, handle, name, entry, true); error != kOk) return error;
      for (const FileIdentity& kept : guarded) {
        if (sameFile(file.identity, kept)) {
          closeRefused(file);
          return kAccessDenied;
        }
      }
      if (const Error error = truncateToEmpty(file); error != kOk) {
        closeRefused(file);
        return error;
      }
      return kOk;
    }
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return lastWindowsError();
    handle = openHandle(entry, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
    // A new file is ours to write.
    if (handle != INVALID_HANDLE_VALUE) return adopt(file, handle, name, entry, false);
    if (GetLastError() != ERROR_FILE_EXISTS) return lastWindowsError();
  }
  return kAccessDenied;
}

Error createFresh(File& file, std::string_view name) {
  const std::string entry = resolveName(name);
  const std::wstring wide = wideName(entry);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
      return kAccessDenied;
    }
    // A link is erased as a link, never its target.
    if (!DeleteFileW(wide.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
      return lastWindowsError();
    }
  } else if (const DWORD code = GetLastError(); code != ERROR_FILE_NOT_FOUND) {
    return fromWindowsError(code);
  }
  // Whatever appears under the name meanwhile is not written through: the creation fails.
  const HANDLE handle = openHandle(entry, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  if (handle == INVALID_HANDLE_VALUE) return lastWindowsError();
  return adopt(file, handle, name, entry, false);
}

// Windows has no file that lives without a name until it is given one: the named temporary file
// is used.
bool createUnnamed(File&, std::string_view) {
  return false;
}

Error linkUnnamed(File& file, std::string_view) {
  return file.fd < 0 || !file.unnamed ? kFileNotOpen : kAccessDenied;
}

// A new file takes the permissions its directory gives, as the user file beside it did; there is
// no owner to give away. The read-only attribute is never copied: only a writable file is
// replaced.
Error copyOwnerAndMode(File& file, const FileIdentity&) {
  return file.fd < 0 ? kFileNotOpen : kOk;
}

Error pathReached(const File& file, std::string& path) {
  if (!file.throughLink) {
    path = file.entry;
    return kOk;
  }
  const std::wstring final = finalPath(handleOf(file));
  if (final.empty()) return lastWindowsError();
  path = narrowName(final.c_str());
  return kOk;
}

Error copyKeptAttributes(std::string_view from, std::string_view to) {
  const std::wstring source = wideName(resolveName(from));
  std::wstring target = wideName(resolveName(to));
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

Error applyCreationMode(File& file) {
  return file.fd < 0 ? kFileNotOpen : kOk;
}

Error refreshIdentity(File& file) {
  if (file.fd < 0) return kFileNotOpen;
  if (const Error error = identityFrom(handleOf(file), file.identity); error != kOk) return error;
  file.size = file.identity.size;
  return kOk;
}

Error identityOf(std::string_view name, FileIdentity& identity) {
  const std::string entry = resolveName(name);
  const HANDLE handle = CreateFileW(wideName(entry).c_str(), FILE_READ_ATTRIBUTES, kShareAll,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return lastWindowsError();
  const Error error = identityFrom(handle, identity);
  CloseHandle(handle);
  return error;
}

// Windows allocates a file's clusters as it grows; no reservation is made, and the writes go on
// as they would without one.
void reserveSpace(File& file, uint64_t bytes) {
  file.reservedTo = std::max(file.reservedTo, bytes);
}

}  // namespace dos
