// The POSIX primitives of files held alone: a write lease tells whether another process has the
// file open and keeps any other open waiting while it is held; the renames and the removal of a
// file held go by its name, which the DOS layer has just found to hold it. No open by another
// process keeps a file from being removed or replaced: only the kind of its entry can.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/dos/posix/system_files.h"
#include "platform/dos/system_file_system.h"

namespace dos {

// A lease goes with the descriptor: closing it lets a waiting open go on. Another process's open
// signals the lease's holder; the signal is SIGURG, whose default is to be ignored (SIGIO's would
// end this process), and nothing here waits for it. The open itself does not wait on another
// process's lease (O_NONBLOCK): that one fails at once, and the file is another's.
Error SystemFileSystem::openAlone(const std::string& entry, OpenedFile& opened, LockResult& alone) {
  const int fd = ::open(entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != EWOULDBLOCK) return fromErrno(errno == ELOOP ? EACCES : errno);
    alone = LockResult::kHeldElsewhere;
    return kOk;
  }
  struct stat status {};
  const Error error = ::fstat(fd, &status) != 0 ? fromErrno(errno)
                      : S_ISREG(status.st_mode) ? kOk
                                                : kAccessDenied;
  if (error != kOk) {
    ::close(fd);
    return error;
  }
  if (::fcntl(fd, F_SETSIG, SIGURG) == 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
    alone = LockResult::kLocked;
  } else if (errno == EAGAIN) {
    ::close(fd);
    alone = LockResult::kHeldElsewhere;
    return kOk;
  } else {
    // Not this account's file without CAP_LEASE (EACCES), or a file system without leases (NFS,
    // FUSE: EINVAL): who else has it open cannot be told.
    alone = LockResult::kUnsupported;
  }
  opened = {.handle = fd,
            .identity = identityFrom(status),
            .throughLink = false,
            .reached = {},
            .directory = -1};
  return kOk;
}

Error SystemFileSystem::renameOpen(int, const std::string& from, const std::string& to,
                                   bool replacing) {
  return replacing ? renameReplacing(from, to) : renameNoReplace(from, to);
}

Error SystemFileSystem::removeOpen(int, const std::string& entry) {
  return removeEntry(entry);
}

Error SystemFileSystem::checkRemovable(const std::string&) {
  return kOk;
}

}  // namespace dos
