#include "platform/standard_descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace skorv {
namespace {

// What descriptor `fd` is open on, or "" when it is closed.
std::string openOn(int fd) {
  char target[PATH_MAX] = {};
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// In a child with the given standard descriptors closed: after the call each of 0-2 is open, the
// closed ones on /dev/null, the others as they were; a file opened afterwards gets descriptor 3
// or above. The child's exit code says which check failed.
int childWithClosed(std::initializer_list<int> closed) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    const std::string before[3] = {openOn(0), openOn(1), openOn(2)};
    for (int fd : closed) close(fd);
    openClosedStandardDescriptors();
    for (int fd = 0; fd <= 2; ++fd) {
      bool wasClosed = false;
      for (int c : closed) wasClosed = wasClosed || c == fd;
      if (openOn(fd) != (wasClosed ? std::string("/dev/null") : before[fd])) _exit(10 + fd);
    }
    const int next = open("/proc/self/status", O_RDONLY);
    _exit(next >= 3 ? 0 : 20);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardDescriptors, ClosedOnesAreOpenedOnDevNull) {
  for (const auto& closed : {std::initializer_list<int>{0, 1, 2}, {1, 2}, {1}, {0}, {2}, {}}) {
    std::string names;
    for (int fd : closed) names += std::to_string(fd) + " ";
    EXPECT_EQ(childWithClosed(closed), 0) << "closed: " << names;
  }
}

}  // namespace
}  // namespace skorv
