#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos_entries.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/file_system.h"
#include "platform/dos/posix/system_files.h"

namespace dos {
namespace {

// Moves `from` to the free name `to` without ever replacing a file that appears there meanwhile.
Error renameToFreeName(const std::string& from, const std::string& to) {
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

}  // namespace

namespace system {

void listDirectory(const std::function<void(std::string_view name)>& each) {
  DIR* directory = opendir(".");
  if (directory == nullptr) return;
  while (const dirent* entry = readdir(directory)) each(entry->d_name);
  closedir(directory);
}

bool entryExists(std::string_view name) {
  struct stat status {};
  return ::lstat(std::string(name).c_str(), &status) == 0;
}

}  // namespace system

bool isReadOnly(const struct stat& status) {
  return S_ISREG(status.st_mode) && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

Error erase(std::string_view name) {
  const std::string entry = resolveName(name);
  struct stat status {};
  if (::stat(entry.c_str(), &status) != 0) return fromErrno(errno);
  if (isReadOnly(status)) return kAccessDenied;
  if (::unlink(entry.c_str()) != 0) return fromErrno(errno);
  return kOk;
}

Error renameNoReplace(std::string_view from, std::string_view to) {
  const std::string source = resolveName(from);
  struct stat status {};
  if (::lstat(source.c_str(), &status) != 0) return fromErrno(errno);
  const std::string target(to);
  const std::vector<std::string> present = entriesMatching(to);
  for (const std::string& entry : present) {
    if (entry != source) return kAccessDenied;
  }
  if (!present.empty()) {
    // The only entry of that name is the source itself: a change of case.
    if (::rename(source.c_str(), target.c_str()) != 0) return fromErrno(errno);
    return kOk;
  }
  return renameToFreeName(source, target);
}

Error renameReplacing(std::string_view from, std::string_view to) {
  const std::string source = resolveName(from);
  const std::string target = resolveName(to);
  if (::rename(source.c_str(), target.c_str()) != 0) return fromErrno(errno);
  return kOk;
}

Error syncDirectory(std::string_view directory) {
  const int fd = ::open(std::string(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fromErrno(errno);
  const Error error = ::fsync(fd) == 0 ? kOk : fromErrno(errno);
  ::close(fd);
  return error;
}

}  // namespace dos
