// The POSIX primitives of open files: opening, creating, the identity, reading, writing, syncing
// and the attributes kept.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "platform/dos/posix/account_groups.h"
#include "platform/dos/posix/system_files.h"
#include "platform/dos/posix/trusted_paths.h"
#include "platform/dos/system_file_system.h"

namespace dos {
namespace {

// A reservation is made only on a disk with this many times the room asked for, and more.
constexpr uint64_t kReserveRoomFactor = 4;
constexpr uint64_t kReserveRoomSpare = 64 * 1024 * 1024;

// Board files are opened without waiting: a FIFO or a device of the name opens at once (and is
// then refused), where a plain open would wait for a writer or a carrier. A regular file ignores
// the flag.
constexpr int kOpenFlags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// Closes the descriptor and fails with `err`: -1 with errno set.
int failWith(int fd, int err) {
  if (fd >= 0) ::close(fd);
  errno = err;
  return -1;
}

// A descriptor by path alone (O_PATH: nothing is opened, no device or FIFO acts) of the regular
// file the entry means: the entry itself, or the end of a symbolic link there whose way is trusted
// (trusted_paths.h), with `end` holding the directory it lies in. `throughLink` tells whether the
// entry is a link. -1 with errno on failure: EACCES for a way not trusted or a file that is not a
// regular one.
int regularFileByPath(const std::string& entry, bool& throughLink, LinkEnd& end) {
  const int itself = ::open(entry.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  struct stat link {};
  if (itself < 0 || ::fstat(itself, &link) != 0) return failWith(itself, errno);
  throughLink = S_ISLNK(link.st_mode);
  int path = itself;
  if (throughLink) {
    ::close(itself);
    path = followTrustedLinks(entry, end);
    if (path < 0) return -1;
  }
  struct stat status {};
  if (::fstat(path, &status) != 0 || !S_ISREG(status.st_mode)) return failWith(path, EACCES);
  return path;
}

// Opens the entry with `flags` only when it is a regular file, without ever opening anything
// else: the file is found by path alone, then opened through that descriptor (the same file, not
// the name again). Without /proc the name is opened again and must still be the same file. -1
// with errno on failure.
int openRegularDescriptor(const std::string& entry, int flags, bool& throughLink, LinkEnd& end) {
  const int path = regularFileByPath(entry, throughLink, end);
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

// Takes the identity of a descriptor just opened, or closes it and refuses anything but a regular
// file (5).
Error opened(int fd, bool throughLink, OpenedFile& file) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const Error error = fromErrno(errno);
    ::close(fd);
    return error;
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    return kAccessDenied;
  }
  file = {.handle = fd,
          .identity = identityFrom(status),
          .throughLink = throughLink,
          .reached = {},
          .directory = -1};
  return kOk;
}

// The call, again while a signal interrupts it.
template <typename Call>
ssize_t uninterrupted(Call call) {
  for (;;) {
    const ssize_t n = call();
    if (n >= 0 || errno != EINTR) return n;
  }
}

// True for the refusal of a file system that keeps no owners or modes (FAT through FUSE answers
// ENOSYS, some network disks EOPNOTSUPP).
bool keepsNoSuchAttribute(int err) {
  return err == ENOSYS || err == EOPNOTSUPP || err == ENOTSUP;
}

// The same for a mode, and FAT in the kernel, which refuses a mode it cannot keep with EPERM (the
// file is this process's own: no other refusal has that answer). An EPERM to a change of owner is
// always a real one: a disk that keeps no owners and answers so (FAT, exFAT, a Windows share)
// shows every file with the mount's owner and group, so that the new file has the old one's
// already and no change is asked for.
bool keepsNoSuchMode(int err) {
  return keepsNoSuchAttribute(err) || err == EPERM;
}

// Gives the open file the permission bits. Where the file system cannot keep them, the file keeps
// what it has: not a failure.
Error applyMode(int fd, mode_t mode) {
  if (::fchmod(fd, mode) == 0) return kOk;
  return keepsNoSuchMode(errno) ? kOk : fromErrno(errno);
}

// The reading and writing (4, 2) that `mode` gives the class at `shift` (6 the owner, 3 the group,
// 0 the others).
mode_t readWriteOf(mode_t mode, int shift) {
  return (mode >> shift) & 06;
}

// True when the account is in the group: its own or one the system lists for it. An account the
// system does not know is in none.
bool accountInGroup(uid_t user, gid_t group) {
  const std::optional<AccountGroups> groups = groupsOfAccount(user);
  return groups && std::find(groups->all.begin(), groups->all.end(), group) != groups->all.end();
}

// True when the file as it now is gives the model's owner, and the members of the model's group,
// at least the reading and writing the model gave them: the owner through the file's owner, group
// or other bits as the kernel picks them, the group's members through the group bits where the
// group is the same, else the other bits. Root reaches every file.
bool keepsAccess(const FileIdentity& model, const struct stat& now) {
  const mode_t mode = now.st_mode & 0777;
  int ownerShift = 0;
  if (model.owner == now.st_uid) {
    ownerShift = 6;
  } else if (accountInGroup(model.owner, now.st_gid)) {
    ownerShift = 3;
  }
  const mode_t ownerHas = model.owner == 0 ? 06 : readWriteOf(mode, ownerShift);
  const mode_t groupHas = readWriteOf(mode, model.group == now.st_gid ? 3 : 0);
  return (readWriteOf(model.mode, 6) & ~ownerHas) == 0 &&
         (readWriteOf(model.mode, 3) & ~groupHas) == 0;
}

// True for a file in memory (tmpfs), or one whose file system cannot be told.
bool inMemory(int fd) {
  struct statfs kind {};
  return ::fstatfs(fd, &kind) != 0 || kind.f_type == TMPFS_MAGIC;
}

}  // namespace

Error SystemFileSystem::openRegular(const std::string& entry, bool writing, OpenedFile& file) {
  bool throughLink = false;
  LinkEnd end;
  const int fd = openRegularDescriptor(entry, writing ? O_RDWR : O_RDONLY, throughLink, end);
  if (fd < 0) return fromErrno(errno);
  std::string reached;
  int held = -1;
  if (throughLink && !pathToEnd(entry, end, reached, held)) {
    const Error error = fromErrno(errno);
    ::close(fd);
    return error;
  }
  if (const Error e = opened(fd, throughLink, file); e != kOk) {
    if (held >= 0) ::close(held);
    return e;
  }
  file.reached = std::move(reached);
  file.directory = held;
  return kOk;
}

Error SystemFileSystem::createExclusive(const std::string& entry, OpenedFile& file) {
  const int fd = ::open(entry.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | kOpenFlags, 0600);
  if (fd < 0) return fromErrno(errno);
  return opened(fd, false, file);
}

Error SystemFileSystem::createUnnamed(OpenedFile& file) {
  const int fd = ::open(".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return fromErrno(errno);
  return opened(fd, false, file);
}

Error SystemFileSystem::linkUnnamed(int handle, const std::string& entry) {
  const std::string self = "/proc/self/fd/" + std::to_string(handle);
  int linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, entry.c_str(), AT_SYMLINK_FOLLOW);
  // Without /proc, a descriptor is linked by itself (which takes root's privilege).
  if (linked != 0 && errno == ENOENT) {
    linked = ::linkat(handle, "", AT_FDCWD, entry.c_str(), AT_EMPTY_PATH);
  }
  return linked == 0 ? kOk : fromErrno(errno);
}

Error SystemFileSystem::status(int handle, FileIdentity& identity) {
  struct stat status {};
  if (::fstat(handle, &status) != 0) return fromErrno(errno);
  identity = identityFrom(status);
  return kOk;
}

namespace {

// A file system that took O_DIRECT and then refuses a read or write made past its cache (EINVAL)
// has it made through the cache, and the file's reads and writes from then on.
template <typename Transfer>
ssize_t throughTheCacheIfRefused(SystemFileSystem& files, int handle, Transfer transfer) {
  ssize_t n = uninterrupted(transfer);
  if (n < 0 && errno == EINVAL && (::fcntl(handle, F_GETFL) & O_DIRECT) != 0 &&
      files.bypassCache(handle, false)) {
    n = uninterrupted(transfer);
  }
  return n;
}

}  // namespace

Error SystemFileSystem::readAt(int handle, uint8_t* data, size_t size, uint64_t offset,
                               size_t& got) {
  const ssize_t n = throughTheCacheIfRefused(
      *this, handle, [&] { return ::pread(handle, data, size, static_cast<off_t>(offset)); });
  if (n < 0) return fromErrno(errno);
  got = static_cast<size_t>(n);
  return kOk;
}

Error SystemFileSystem::writeAt(int handle, std::span<const uint8_t> bytes, uint64_t offset,
                                size_t& written) {
  const ssize_t n = throughTheCacheIfRefused(*this, handle, [&] {
    return ::pwrite(handle, bytes.data(), bytes.size(), static_cast<off_t>(offset));
  });
  if (n < 0) return fromErrno(errno);
  written = static_cast<size_t>(n);
  return kOk;
}

Error SystemFileSystem::setSize(int handle, uint64_t size) {
  return ::ftruncate(handle, static_cast<off_t>(size)) == 0 ? kOk : fromErrno(errno);
}

// Where the disk could fill up, a reservation would only change which file meets the full disk
// first: then none is made. Nor in memory (tmpfs), where it saves no allocation of blocks and only
// makes every page at once, which costs more than making them as they are written.
bool SystemFileSystem::reserve(int handle, uint64_t from, uint64_t length) {
  struct statvfs disk {};
  if (inMemory(handle) || ::fstatvfs(handle, &disk) != 0 ||
      disk.f_bavail < (kReserveRoomFactor * length + kReserveRoomSpare) / disk.f_frsize) {
    return false;
  }
  return ::fallocate(handle, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                     static_cast<off_t>(length)) == 0;
}

// O_DIRECT, set or cleared on the open file. A file system that cannot take it (many FUSE file
// systems) refuses the change. In memory (tmpfs) the cache is the file: there is nothing to go
// past, and it is not asked.
bool SystemFileSystem::bypassCache(int handle, bool direct) {
  if (direct && inMemory(handle)) return false;
  const int flags = ::fcntl(handle, F_GETFL);
  if (flags < 0) return false;
  const int wanted = direct ? flags | O_DIRECT : flags & ~O_DIRECT;
  return wanted == flags || ::fcntl(handle, F_SETFL, wanted) == 0;
}

// Asks the system how many of the range's pages its cache holds (cachestat, Linux 6.5 on). A
// system without the call, or one that refuses it, cannot tell.
bool SystemFileSystem::inCache(int handle, uint64_t offset, size_t length) {
  struct Range {
    uint64_t offset, length;
  } range{offset, length};
  struct Counts {
    uint64_t cached, dirty, writeback, evicted, recentlyEvicted;
  } counts{};
  constexpr long kCacheStat = 451;  // the same number on every Linux architecture
  if (::syscall(kCacheStat, handle, &range, &counts, 0) != 0) return true;
  const auto page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  return counts.cached * page * 2 >= length;
}

Error SystemFileSystem::syncFile(int handle) {
  return ::fsync(handle) == 0 ? kOk : fromErrno(errno);
}

Error SystemFileSystem::close(int handle) {
  // EINTR reports nothing lost.
  if (::close(handle) != 0 && errno != EINTR) return fromErrno(errno);
  return kOk;
}

Error SystemFileSystem::giveOwnerAndMode(int handle, const FileIdentity& model) {
  struct stat now {};
  if (::fstat(handle, &now) != 0) return fromErrno(errno);
  bool ownerRefused = false;
  if (model.owner != now.st_uid || model.group != now.st_gid) {
    if (::fchown(handle, model.owner, model.group) != 0) {
      if (!keepsNoSuchAttribute(errno)) {
        if (errno != EPERM) return fromErrno(errno);
        ownerRefused = true;
      }
      // Only root gives a file away; the group alone is given where this account belongs to it,
      // and stays as it is otherwise (so also where the file system keeps no owners).
      [[maybe_unused]] const int given = ::fchown(handle, static_cast<uid_t>(-1), model.group);
    }
  }
  // After the owner: a change of owner may clear the set-id bits.
  if (const Error e = applyMode(handle, model.mode); e != kOk || !ownerRefused) return e;
  // The owner and group the file could not get must still reach it as they did.
  if (::fstat(handle, &now) != 0) return fromErrno(errno);
  return keepsAccess(model, now) ? kOk : kOwnerNotKept;
}

Error SystemFileSystem::giveCreationMode(int handle) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return applyMode(handle, 0666 & ~mask);
}

// The owner, group and permission bits are all a POSIX file keeps here (giveOwnerAndMode).
Error SystemFileSystem::copyKeptAttributes(const std::string&, const std::string&) {
  return kOk;
}

}  // namespace dos
