#include "platform/terminal/process_start.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <new>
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

struct ChildEnd {
  int exitCode = -1;   // -1 when it did not exit
  std::string output;  // what it wrote on standard output
};

// An exception escapes `body` as from main: to std::terminate, not to the test framework.
int runEscaping(const std::function<int()>& body) noexcept {
  return body();
}

// Runs `body` in a child whose standard output is a pipe read here.
ChildEnd inChild(const std::function<int()>& body) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t child = fork();
  if (child < 0) return {};
  if (child == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    _exit(runEscaping(body));
  }
  close(pipeFds[1]);
  ChildEnd end;
  char buffer[256];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    end.output.append(buffer, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
  return end;
}

// In a child with the given standard descriptors closed: after the start each of 0-2 is open, the
// closed ones on /dev/null, the others as they were; a file opened afterwards gets descriptor 3
// or above. The child's exit code says which check failed.
int childWithClosed(std::initializer_list<int> closed) {
  return inChild([closed] {
           const std::string before[3] = {openOn(0), openOn(1), openOn(2)};
           for (int fd : closed) close(fd);
           startProcess();
           for (int fd = 0; fd <= 2; ++fd) {
             bool wasClosed = false;
             for (int c : closed) wasClosed = wasClosed || c == fd;
             if (openOn(fd) != (wasClosed ? std::string("/dev/null") : before[fd])) return 10 + fd;
           }
           const int next = open("/proc/self/status", O_RDONLY);
           return next >= 3 ? 0 : 20;
         })
      .exitCode;
}

TEST(ProcessStart, ClosedStandardDescriptorsAreOpenedOnDevNull) {
  for (const auto& closed : {std::initializer_list<int>{0, 1, 2}, {1, 2}, {1}, {0}, {2}, {}}) {
    std::string names;
    for (int fd : closed) names += std::to_string(fd) + " ";
    EXPECT_EQ(childWithClosed(closed), 0) << "closed: " << names;
  }
}

TEST(ProcessStart, AFileSizeLimitIsAFailedWriteNotASignal) {
  const ChildEnd end = inChild([] {
    startProcess();
    struct sigaction action {};
    sigaction(SIGXFSZ, nullptr, &action);
    return action.sa_handler == SIG_IGN ? 0 : 1;
  });
  EXPECT_EQ(end.exitCode, 0);
}

// Every abnormal end writes one line and ends with its code, instead of a message of the C++
// runtime and a core dump.
TEST(ProcessStart, AnAbnormalEndWritesOneLineAndItsCode) {
  const struct {
    const char* what;
    int (*body)();
    int exitCode;
    const char* line;
  } cases[] = {
      {"memory runs out",
       []() -> int {
         startProcess();
         throw std::bad_alloc();
       },
       kExitOutOfMemory, "Runtime error 008 at allocate memory.\n"},
      {"another exception escapes",
       []() -> int {
         startProcess();
         throw 42;
       },
       kExitInternalError, "Internal error: the program stopped.\n"},
      {"std::terminate",
       []() -> int {
         startProcess();
         std::terminate();
       },
       kExitInternalError, "Internal error: the program stopped.\n"},
      {"abort",
       []() -> int {
         startProcess();
         std::abort();
       },
       kExitInternalError, "Internal error: the program stopped.\n"},
  };
  for (const auto& c : cases) {
    const ChildEnd end = inChild(c.body);
    EXPECT_EQ(end.exitCode, c.exitCode) << c.what;
    EXPECT_EQ(end.output, c.line) << c.what;
  }
}

}  // namespace
}  // namespace skorv
