#include "platform/dos/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace dos {

DirectoryLock::~DirectoryLock() {
  if (held >= 0) ::close(static_cast<int>(held));
}

LockResult lockCurrentDirectory(DirectoryLock& lock) {
  if (lock.held >= 0) return LockResult::kLocked;
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LockResult::kUnsupported;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    lock.held = fd;
    return LockResult::kLocked;
  }
  const int err = errno;
  ::close(fd);
  return err == EWOULDBLOCK ? LockResult::kHeldElsewhere : LockResult::kUnsupported;
}

}  // namespace dos
