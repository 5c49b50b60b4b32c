#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/dos/dos_file.h"
#include "platform/dos/file_system.h"
#include "platform/dos/posix/system_files.h"

namespace dos {
namespace {

// A reservation is made only on a disk with this many times the room asked for, and more.
constexpr uint64_t kReserveRoomFactor = 4;
constexpr uint64_t kReserveRoomSpare = 64 * 1024 * 1024;
// A name that keeps turning up and vanishing again (a dangling link) is given up after this.
constexpr int kCreateAttempts = 3;

int64_t nanoseconds(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

FileIdentity identityFrom(const struct stat& status) {
  return {.device = static_cast<uint64_t>(status.st_dev),
          .inode = static_cast<uint64_t>(status.st_ino),
          .size = static_cast<uint64_t>(status.st_size),
          .modifiedNs = nanoseconds(status.st_mtim),
          .changedNs = nanoseconds(status.st_ctim),
          .owner = status.st_uid,
          .group = status.st_gid,
          .mode = static_cast<uint32_t>(status.st_mode & 07777)};
}

// Board files are opened without waiting: a FIFO or a device of the name opens at once (and is
// then refused), where a plain open would wait for a writer or a carrier. A regular file ignores
// the flag.
constexpr int kOpenFlags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// A symbolic link is followed only when this process's account or root made it: one that
// another account able to write the board made could point where that account may not write.
bool trustedLink(const struct stat& link) {
  return link.st_uid == ::geteuid() || link.st_uid == 0;
}

// Closes the descriptor and fails with `err`: -1 with errno set.
int failWith(int fd, int err) {
  if (fd >= 0) ::close(fd);
  errno = err;
  return -1;
}

// A descriptor by path alone (O_PATH: nothing is opened, no device or FIFO acts) of the regular
// file the entry means: the entry itself, or what a trusted symbolic link there points to, the
// link checked to be still the one looked at. `throughLink` tells whether the entry is a link.
// -1 with errno on failure: EACCES for a link not trusted or a file that is not a regular one.
int regularFileByPath(const std::string& entry, bool& throughLink) {
  const int itself = ::open(entry.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  struct stat link {};
  if (itself < 0 || ::fstat(itself, &link) != 0) return failWith(itself, errno);
  throughLink = S_ISLNK(link.st_mode);
  int path = itself;
  if (throughLink) {
    ::close(itself);
    if (!trustedLink(link)) return failWith(-1, EACCES);
    path = ::open(entry.c_str(), O_PATH | O_CLOEXEC);
    if (path < 0) return -1;
    struct stat now {};
    if (::fstatat(AT_FDCWD, entry.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        now.st_dev != link.st_dev || now.st_ino != link.st_ino) {
      return failWith(path, EACCES);  // swapped for another link meanwhile
    }
  }
  struct stat status {};
  if (::fstat(path, &status) != 0 || !S_ISREG(status.st_mode)) return failWith(path, EACCES);
  return path;
}

// Opens the entry with `flags` only when it is a regular file, without ever opening anything
// else: the file is found by path alone, then opened through that descriptor (the same file, not
// the name again). Without /proc the name is opened again and must still be the same file. -1
// with errno on failure.
int openRegular(const std::string& entry, int flags, bool& throughLink) {
  const int path = regularFileByPath(entry, throughLink);
  if (path < 0) return -1;
  const std::string self = "/proc/self/fd/" + std::to_string(path);
  int fd = ::open(self.c_str(), flags | kOpenFlags);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(entry.c_str(), flags | kOpenFlags);
    struct stat found {};
    struct stat opened {};
    if (fd >= 0 && (::fstat(path, &found) != 0 || ::fstat(fd, &opened) != 0 ||
                    opened.st_dev != found.st_dev || opened.st_ino != found.st_ino)) {
      ::close(fd);
      return failWith(path, EACCES);
    }
  }
  if (fd < 0) return failWith(path, errno);
  ::close(path);
  return fd;
}

// Takes over an open descriptor, or closes it and refuses anything but a regular file and, when
// the file is to be written, a read-only file (5).
Error adopt(File& file, int fd, std::string_view name, std::string entry, bool writing,
            bool throughLink) {
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    const Error error = fromErrno(errno);
    ::close(fd);
    return error;
  }
  if (!S_ISREG(status.st_mode) || (writing && isReadOnly(status))) {
    ::close(fd);
    return kAccessDenied;
  }
  file = File{};
  file.fd = fd;
  file.name = std::string(name);
  file.throughLink = throughLink;
  file.entry = std::move(entry);
  file.identity = identityFrom(status);
  file.size = file.identity.size;
  return kOk;
}

Error openResolved(File& file, std::string_view name, int flags, bool writing) {
  std::string entry = resolveName(name);
  bool throughLink = false;
  const int fd = openRegular(entry, flags, throughLink);
  if (fd < 0) return fromErrno(errno);
  return adopt(file, fd, name, std::move(entry), writing, throughLink);
}

void closeRefused(File& file) {
  file = File{};
}

}  // namespace

void releaseDescriptor(int fd) {
  ::close(fd);
}

namespace system {

Error readAt(const File& file, uint8_t* data, size_t size, uint64_t offset, size_t& got) {
  for (;;) {
    const ssize_t n = ::pread(file.fd, data, size, static_cast<off_t>(offset));
    if (n >= 0) {
      got = static_cast<size_t>(n);
      return kOk;
    }
    if (errno != EINTR) return fromErrno(errno);
  }
}

Error writeAt(const File& file, std::span<const uint8_t> bytes, uint64_t offset) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(file.fd, bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(offset + done));
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n == 0 || done > 0) {
      return kDiskFull;
    } else {
      return fromErrno(errno);
    }
  }
  return kOk;
}

Error syncData(const File& file) {
  if (::fsync(file.fd) != 0) return fromErrno(errno);
  return kOk;
}

Error closeDescriptor(File& file) {
  // Blocks reserved past the end are returned; the data is not touched, so nothing to report.
  if (file.reservedBeyondSize && file.reservedTo > file.size) {
    [[maybe_unused]] const int returned = ::ftruncate(file.fd, static_cast<off_t>(file.size));
  }
  // EINTR reports nothing lost.
  if (::close(file.fd.take()) != 0 && errno != EINTR) return fromErrno(errno);
  return kOk;
}

}  // namespace system

Error openExisting(File& file, std::string_view name) {
  return openResolved(file, name, O_RDWR, true);
}

Error openForReading(File& file, std::string_view name) {
  return openResolved(file, name, O_RDONLY, false);
}

Error create(File& file, std::string_view name, std::span<const FileIdentity> guarded) {
  std::string entry = resolveName(name);
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    bool throughLink = false;
    int fd = openRegular(entry, O_RDWR, throughLink);
    if (fd >= 0) {
      // Truncated only once it is known to be a writable regular file and none of the guarded.
      if (const Error error = adopt(file, fd, name, entry, true, throughLink); error != kOk) {
        return error;
      }
      for (const FileIdentity& kept : guarded) {
        if (sameFile(file.identity, kept)) {
          closeRefused(file);
          return kAccessDenied;
        }
      }
      if (::ftruncate(file.fd, 0) != 0) {
        const Error error = fromErrno(errno);
        closeRefused(file);
        return error;
      }
      file.size = 0;
      return kOk;
    }
    if (errno != ENOENT) return fromErrno(errno);
    fd = ::open(entry.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | kOpenFlags, 0666);
    // A new file is ours to write whatever mode the umask left it.
    if (fd >= 0) return adopt(file, fd, name, entry, false, false);
    if (errno != EEXIST) return fromErrno(errno);
  }
  return kAccessDenied;
}

Error createFresh(File& file, std::string_view name) {
  const std::string entry = resolveName(name);
  struct stat status {};
  if (::lstat(entry.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode) || isReadOnly(status)) return kAccessDenied;
    if (::unlink(entry.c_str()) != 0 && errno != ENOENT) return fromErrno(errno);
  } else if (errno != ENOENT) {
    return fromErrno(errno);
  }
  // Whatever appears under the name meanwhile is not written through: the open fails.
  const int fd = ::open(entry.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | kOpenFlags, 0600);
  if (fd < 0) return fromErrno(errno);
  return adopt(file, fd, name, entry, false, false);
}

bool createUnnamed(File& file, std::string_view name) {
  const int fd = ::open(".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (adopt(file, fd, name, std::string(), false, false) != kOk) return false;
  file.unnamed = true;
  return true;
}

Error linkUnnamed(File& file, std::string_view name) {
  if (file.fd < 0 || !file.unnamed) return kFileNotOpen;
  const std::string entry(name);
  const std::string self = "/proc/self/fd/" + std::to_string(file.fd);
  int linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, entry.c_str(), AT_SYMLINK_FOLLOW);
  // Without /proc, a descriptor is linked by itself (which takes root's privilege).
  if (linked != 0 && errno == ENOENT) {
    linked = ::linkat(file.fd, "", AT_FDCWD, entry.c_str(), AT_EMPTY_PATH);
  }
  if (linked != 0) return fromErrno(errno);
  file.entry = entry;
  file.unnamed = false;
  return kOk;
}

// True for the refusal of a file system that keeps no owners or modes (FAT through FUSE, some
// network disks), or keeps only some of them.
bool keepsNoSuchAttribute(int err) {
  return err == ENOSYS || err == EOPNOTSUPP || err == ENOTSUP || err == EPERM;
}

// Gives the open file the permission bits. Where the file system cannot keep them, the file keeps
// what it has: not a failure.
Error applyMode(const File& file, mode_t mode) {
  if (::fchmod(file.fd, mode) == 0) return kOk;
  return keepsNoSuchAttribute(errno) ? kOk : fromErrno(errno);
}

Error copyOwnerAndMode(File& file, const FileIdentity& model) {
  if (file.fd < 0) return kFileNotOpen;
  if (model.owner != file.identity.owner || model.group != file.identity.group) {
    if (::fchown(file.fd, model.owner, model.group) != 0) {
      if (!keepsNoSuchAttribute(errno)) return fromErrno(errno);
      // Only root gives a file away; the group alone is given where this account belongs to it,
      // and stays as it is otherwise (so also where the file system keeps no owners).
      [[maybe_unused]] const int given = ::fchown(file.fd, static_cast<uid_t>(-1), model.group);
    }
  }
  // After the owner: a change of owner may clear the set-id bits.
  return applyMode(file, model.mode);
}

// The owner, group and permission bits are all a POSIX file keeps here (copyOwnerAndMode).
Error copyKeptAttributes(std::string_view, std::string_view) {
  return kOk;
}

Error applyCreationMode(File& file) {
  if (file.fd < 0) return kFileNotOpen;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return applyMode(file, 0666 & ~mask);
}

Error refreshIdentity(File& file) {
  struct stat status {};
  if (file.fd < 0) return kFileNotOpen;
  if (::fstat(file.fd, &status) != 0) return fromErrno(errno);
  file.identity = identityFrom(status);
  file.size = file.identity.size;
  return kOk;
}

Error pathReached(const File& file, std::string& path) {
  if (!file.throughLink) {
    path = file.entry;
    return kOk;
  }
  // The file itself, by its descriptor: not the link, which may have changed since.
  const std::string self = "/proc/self/fd/" + std::to_string(static_cast<int>(file.fd));
  char* real = ::realpath(self.c_str(), nullptr);
  // Without /proc, the link is followed again.
  if (real == nullptr && errno == ENOENT) real = ::realpath(file.entry.c_str(), nullptr);
  if (real == nullptr) return fromErrno(errno);
  path = real;
  std::free(real);
  return kOk;
}

Error identityOf(std::string_view name, FileIdentity& identity) {
  const std::string entry = resolveName(name);
  struct stat status {};
  if (::stat(entry.c_str(), &status) != 0) return fromErrno(errno);
  identity = identityFrom(status);
  return kOk;
}

void reserveSpace(File& file, uint64_t bytes) {
  const uint64_t from = std::max(file.size, file.reservedTo);
  if (file.fd < 0 || bytes <= from) return;
  const uint64_t wanted = bytes - from;
  // Asked once: a file system without reservations is not asked again for the same blocks.
  file.reservedTo = bytes;
  // Where the disk could fill up, a reservation would only change which file meets the full disk
  // first: then none is made.
  struct statvfs disk {};
  if (::fstatvfs(file.fd, &disk) != 0 ||
      disk.f_bavail < (kReserveRoomFactor * wanted + kReserveRoomSpare) / disk.f_frsize) {
    return;
  }
  // A failure changes nothing for the writes.
  if (::fallocate(file.fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                  static_cast<off_t>(wanted)) == 0) {
    file.reservedBeyondSize = true;
  }
}

}  // namespace dos
