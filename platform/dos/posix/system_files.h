// What the POSIX side of the DOS files shares: the DOS error numbers of errno values, and the
// read-only attribute as the permission bits carry it.
#pragma once

#include <sys/stat.h>

#include "platform/dos/dos_file.h"

namespace dos {

// The DOS error number for an errno value (ENOENT 2, EACCES/EPERM/EEXIST/EISDIR/EROFS 5,
// EMFILE/ENFILE 4, ENOSPC/EDQUOT/EFBIG 101, EIO 162, ...).
Error fromErrno(int err);

// True for a regular file without any write permission bit: read-only for everyone, root too.
bool isReadOnly(const struct stat& status);

}  // namespace dos
