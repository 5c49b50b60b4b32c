#include "platform/dos/posix/trusted_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <string_view>
#include <vector>

namespace dos {
namespace {

// As many links as the kernel follows in one path.
constexpr int kMostLinks = 40;

bool trustedOwner(const struct stat& status) {
  return status.st_uid == ::geteuid() || status.st_uid == 0;
}

bool writableByOthers(const struct stat& directory) {
  return (directory.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool sameNode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Puts the components of `path` in front of those still to be looked up.
void pushFront(std::deque<std::string>& components, std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) parts.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  components.insert(components.begin(), parts.begin(), parts.end());
}

// A descriptor by path alone and the status of what it reaches.
struct Node {
  int fd = -1;
  struct stat status {};
};

// Opens `name` in `directory` without following a link. False with errno on failure.
bool look(int directory, const char* name, Node& node) {
  node.fd = ::openat(directory, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (node.fd < 0) return false;
  if (::fstat(node.fd, &node.status) == 0) return true;
  const int err = errno;
  ::close(node.fd);
  node.fd = -1;
  errno = err;
  return false;
}

// The target of the link open by path alone. False with errno on failure.
bool targetOf(int link, std::string& target) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlinkat(link, "", buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<size_t>(n) < buffer.size()) {
      target.assign(buffer.data(), static_cast<size_t>(n));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// One walk along a path: it holds the directory the next component is looked up in.
class Walk {
 public:
  ~Walk() {
    if (directory_.fd >= 0) ::close(directory_.fd);
  }

  int follow(const std::string& entry, LinkEnd& end) {
    if (!look(AT_FDCWD, ".", directory_)) return -1;
    const struct stat board = directory_.status;
    if (!entry.empty() && entry.front() == '/' && !enterRoot()) return -1;
    std::deque<std::string> components;
    pushFront(components, entry);
    int links = 0;
    while (!components.empty()) {
      const std::string name = std::move(components.front());
      components.pop_front();
      if (name == ".") continue;
      // The board's own directory is the board's accounts'; any other one, once a link led the
      // way, must be this account's or root's alone.
      const bool judged = links > 0 && !sameNode(directory_.status, board);
      if (judged &&
          (!trustedOwner(directory_.status) ||
           (writableByOthers(directory_.status) && (directory_.status.st_mode & S_ISVTX) == 0))) {
        return fail(-1, EACCES);
      }
      Node next;
      if (!look(directory_.fd, name.c_str(), next)) return -1;
      // In a sticky directory others may write, only an entry of this account's or root's is
      // safe from being swapped.
      if (judged && writableByOthers(directory_.status) && !trustedOwner(next.status)) {
        return fail(next.fd, EACCES);
      }
      if (S_ISLNK(next.status.st_mode)) {
        std::string target;
        if (!trustedOwner(next.status)) return fail(next.fd, EACCES);
        if (++links > kMostLinks) return fail(next.fd, ELOOP);
        if (!targetOf(next.fd, target)) return fail(next.fd, errno);
        ::close(next.fd);
        if (target.empty()) return fail(-1, ENOENT);
        pushFront(components, target);
        // An absolute target starts again from the root directory.
        if (target.front() == '/' && !enterRoot()) return -1;
        continue;
      }
      if (components.empty()) {
        end.directory = directory_.fd;
        end.name = name;
        directory_.fd = -1;
        return next.fd;
      }
      if (!S_ISDIR(next.status.st_mode)) return fail(next.fd, ENOTDIR);
      ::close(directory_.fd);
      directory_ = next;
    }
    // The way ends at a directory ("text/."): no file.
    return fail(-1, EISDIR);
  }

 private:
  // Makes the root directory the directory of the walk.
  bool enterRoot() {
    Node next;
    if (!look(AT_FDCWD, "/", next)) return false;
    ::close(directory_.fd);
    directory_ = next;
    return true;
  }

  static int fail(int fd, int err) {
    if (fd >= 0) ::close(fd);
    errno = err;
    return -1;
  }

  Node directory_;
};

}  // namespace

LinkEnd::~LinkEnd() {
  if (directory >= 0) ::close(directory);
}

int followTrustedLinks(const std::string& entry, LinkEnd& end) {
  return Walk().follow(entry, end);
}

bool pathToEnd(const std::string& entry, LinkEnd& end, std::string& path, int& held) {
  const std::string directory = "/proc/self/fd/" + std::to_string(end.directory);
  struct stat through {};
  struct stat kept {};
  if (::stat(directory.c_str(), &through) == 0 && ::fstat(end.directory, &kept) == 0 &&
      sameNode(through, kept)) {
    path = directory + "/" + end.name;
    held = end.directory;
    end.directory = -1;
    return true;
  }
  char* real = ::realpath(entry.c_str(), nullptr);
  if (real == nullptr) return false;
  path = real;
  std::free(real);
  return true;
}

}  // namespace dos
