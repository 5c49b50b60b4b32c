// The removal of a temporary at an abnormal end, from a signal handler: only async-signal-safe
// calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/run_temporaries.h"

namespace dos {

void removeIfStillTheFile(const char* path, uint64_t device, uint64_t inode) {
  struct stat status {};
  if (::fstatat(AT_FDCWD, path, &status, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (static_cast<uint64_t>(status.st_dev) != device ||
      static_cast<uint64_t>(status.st_ino) != inode) {
    return;
  }
  ::unlink(path);
}

}  // namespace dos
