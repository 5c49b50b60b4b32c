#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dos/failure_reasons.h"
#include "platform/dos/posix/system_files.h"

namespace dos {

std::string systemErrorText(int code) {
  return std::strerror(code);
}

Error dosErrorOf(int code) {
  return fromErrno(code);
}

std::string runningAccount() {
  return "user " + std::to_string(::geteuid());
}

// errno                                       DOS error
// 0                                           0    success
// ENOENT                                      2    file not found
// ENOTDIR, ENAMETOOLONG, ELOOP                3    path not found
// EMFILE, ENFILE                              4    too many open files
// EACCES, EPERM, EROFS, EEXIST, EISDIR,       5    access denied
//   ETXTBSY, EBUSY, ENOTEMPTY, EXDEV
// ENOSPC, EDQUOT, EFBIG                       101  disk full
// EBADF                                       103  file not open
// ENXIO, ENODEV, ENOMEDIUM                    152  drive not ready
// ESPIPE                                      156  seek error
// EIO and everything else                     162  hardware failure
Error fromErrno(int err) {
  if (err != 0) noteSystemError(err);
  switch (err) {
    case 0:
      return kOk;
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EEXIST:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
    case ENOTEMPTY:
    case EXDEV:
      return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EBADF:
      return kFileNotOpen;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return kDriveNotReady;
    case ESPIPE:
      return kSeekError;
    default:
      return kDeviceError;
  }
}

}  // namespace dos
