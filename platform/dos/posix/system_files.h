// What the POSIX side of the DOS files shares: the DOS error numbers of errno values, and a
// file's identity as its status gives it.
#pragma once

#include <sys/stat.h>

#include "platform/dos/dos_file.h"

namespace dos {

// The DOS error number for an errno value (ENOENT 2, EACCES/EPERM/EEXIST/EISDIR/EROFS 5,
// EMFILE/ENFILE 4, ENOSPC/EDQUOT/EFBIG 101, EIO 162, ...).
Error fromErrno(int err);

inline int64_t nanoseconds(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

inline FileIdentity identityFrom(const struct stat& status) {
  return {.device = static_cast<uint64_t>(status.st_dev),
          .inode = static_cast<uint64_t>(status.st_ino),
          .size = static_cast<uint64_t>(status.st_size),
          .modifiedNs = nanoseconds(status.st_mtim),
          .changedNs = nanoseconds(status.st_ctim),
          .owner = status.st_uid,
          .group = status.st_gid,
          .mode = static_cast<uint32_t>(status.st_mode & 07777)};
}

}  // namespace dos
