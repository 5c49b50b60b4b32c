// The POSIX primitives of directory entries: listing, looking up, removing, renaming, syncing
// and the board's lock with its file.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/posix/system_files.h"
#include "platform/dos/system_file_system.h"

namespace dos {
namespace {

EntryKind kindOf(const struct stat& status) {
  if (S_ISREG(status.st_mode)) return EntryKind::kRegular;
  if (S_ISDIR(status.st_mode)) return EntryKind::kDirectory;
  if (S_ISLNK(status.st_mode)) return EntryKind::kLink;
  return EntryKind::kOther;
}

}  // namespace

Error SystemFileSystem::listDirectory(const std::function<void(std::string_view name)>& each) {
  DIR* directory = opendir(".");
  if (directory == nullptr) return fromErrno(errno);
  while (const dirent* entry = readdir(directory)) each(entry->d_name);
  closedir(directory);
  return kOk;
}

Error SystemFileSystem::lookUp(const std::string& entry, bool follow, EntryStatus& status) {
  struct stat found {};
  if ((follow ? ::stat(entry.c_str(), &found) : ::lstat(entry.c_str(), &found)) != 0) {
    return fromErrno(errno);
  }
  status = {.kind = kindOf(found), .identity = identityFrom(found)};
  return kOk;
}

Error SystemFileSystem::removeEntry(const std::string& entry) {
  return ::unlink(entry.c_str()) == 0 ? kOk : fromErrno(errno);
}

Error SystemFileSystem::renameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return kOk;
  if (errno != EINVAL && errno != ENOSYS) return fromErrno(errno);
  // A file system without the no-replace rename: a hard link fails on a present target.
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) != 0) return fromErrno(errno);
    return kOk;
  }
  if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP) return fromErrno(errno);
  // Nor hard links (FAT through FUSE): the name was free a moment ago and is taken by a plain
  // rename, which replaces only what a process outside the board's lock put there since.
  struct stat status {};
  if (::lstat(to.c_str(), &status) == 0) return kAccessDenied;
  if (::rename(from.c_str(), to.c_str()) != 0) return fromErrno(errno);
  return kOk;
}

Error SystemFileSystem::renameReplacing(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? kOk : fromErrno(errno);
}

Error SystemFileSystem::syncDirectory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fromErrno(errno);
  const Error error = ::fsync(fd) == 0 ? kOk : fromErrno(errno);
  ::close(fd);
  return error;
}

// No system call keeps another process from erasing an open file here.
Error SystemFileSystem::createPinned(const std::string& entry, OpenedFile& opened) {
  return createExclusive(entry, opened);
}

// A directory that cannot be opened (one its account may search but not read) is not one
// without locks: only a file system that says it takes none is.
LockResult SystemFileSystem::lockDirectory(intptr_t& held) {
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LockResult::kDirectoryClosed;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    held = fd;
    return LockResult::kLocked;
  }
  const int err = errno;
  ::close(fd);
  if (err == EWOULDBLOCK) return LockResult::kHeldElsewhere;
  if (err == ENOLCK || err == EOPNOTSUPP || err == EINVAL || err == ENOSYS) {
    return LockResult::kUnsupported;
  }
  return LockResult::kDirectoryClosed;
}

void SystemFileSystem::unlockDirectory(intptr_t held) {
  ::close(static_cast<int>(held));
}

}  // namespace dos
