#include "tests/platform/posix/device_test_child.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace skorv {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(5);

// Reads what is there from `fd` into `text`; closes and forgets `fd` at its end.
void drain(int& fd, std::string& text) {
  char buffer[4096];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    text.append(buffer, static_cast<size_t>(n));
  } else if (n == 0 || errno != EINTR) {
    close(fd);
    fd = -1;
  }
}

// Collects output and report text until `done()` or the deadline; false at the deadline.
bool collect(Child& child, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fds[2] = {{child.master, POLLIN, 0}, {child.report, POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    if (child.master >= 0 && fds[0].revents) drain(child.master, child.output);
    if (child.report >= 0 && fds[1].revents) drain(child.report, child.reportText);
  }
  return true;
}

// Waits for the traced child's next stop. False when it ended instead or did not stop in time.
bool awaitStop(pid_t pid, Clock::time_point deadline, int& status) {
  for (;;) {
    const pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid) return WIFSTOPPED(status);
    if (got < 0 || Clock::now() >= deadline) return false;
    usleep(1000);
  }
}

void* ptraceData(long value) {
  return reinterpret_cast<void*>(value);
}

// Lets the traced child run to its next system-call stop (an entry or an exit), passing on the
// signals it receives meanwhile, and describes that stop in `info`.
bool nextSystemCallStop(pid_t pid, Clock::time_point deadline, __ptrace_syscall_info& info) {
  int signal = 0;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, pid, nullptr, ptraceData(signal)) != 0) return false;
    int status = 0;
    if (!awaitStop(pid, deadline, status)) return false;
    if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
      return ptrace(PTRACE_GET_SYSCALL_INFO, pid, ptraceData(sizeof info), &info) > 0;
    }
    signal = WSTOPSIG(status);
  }
}

// Bytes typed at the terminal that no one has read yet, as its reader would see them.
int unreadInput(int slave) {
  int count = -1;
  ioctl(slave, FIONREAD, &count);
  return count;
}

// True when a SIGINT sent to the process waits to be delivered.
bool interruptPending(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/status";
  FILE* status = std::fopen(path.c_str(), "r");
  if (status == nullptr) return false;
  char line[256];
  unsigned long long pending = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, "ShdPnd:", 7) == 0) pending = std::strtoull(line + 7, nullptr, 16);
  }
  std::fclose(status);
  return (pending >> (SIGINT - 1)) & 1;
}

bool awaitCondition(const std::function<bool()>& done, Clock::time_point deadline) {
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    usleep(1000);
  }
  return true;
}

bool typeAll(int master, std::string_view bytes) {
  return write(master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// typeCtrlCBetweenWaitAndRead with the child stopped for tracing and `slave` open on its terminal.
bool placeCtrlC(const Child& child, int slave, std::string_view typed, Clock::time_point deadline,
                std::string& why) {
  const pid_t pid = child.pid;
  __ptrace_syscall_info info{};
  do {
    if (!nextSystemCallStop(pid, deadline, info)) {
      why = "the child never waited for input";
      return false;
    }
  } while (info.op != PTRACE_SYSCALL_INFO_ENTRY || info.entry.nr != SYS_ppoll);
  if (!typeAll(child.master, typed) ||
      !awaitCondition([&] { return unreadInput(slave) == static_cast<int>(typed.size()); },
                      deadline)) {
    why = "the typed input did not arrive";
    return false;
  }
  if (!nextSystemCallStop(pid, deadline, info) || info.op != PTRACE_SYSCALL_INFO_EXIT ||
      info.exit.rval <= 0) {
    why = "the wait did not end with the input there to read";
    return false;
  }
  if (!typeAll(child.master, "\x03") ||
      !awaitCondition([&] { return interruptPending(pid) && unreadInput(slave) == 0; }, deadline)) {
    why = "the Ctrl-C did not discard the input and interrupt the child";
    return false;
  }
  if (ptrace(PTRACE_DETACH, pid, nullptr, nullptr) != 0) {
    why = std::string("ptrace detach: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

Child startOnTerminal(const std::function<int(int)>& body, int columns, int rows) {
  Child child;
  int slave = -1;
  winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
  if (openpty(&child.master, &slave, nullptr, nullptr, &size) != 0) return child;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return child;
  child.pid = fork();
  if (child.pid == 0) {
    close(child.master);
    close(pipeFds[0]);
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    // The terminal is the child's standard streams, as for a program started from a shell; were
    // no file left open on it, the parent would see it hang up.
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    if (slave > STDERR_FILENO) close(slave);
    _exit(body(pipeFds[1]));
  }
  close(slave);
  close(pipeFds[1]);
  child.report = pipeFds[0];
  return child;
}

Child startWithoutTerminal(const std::function<int(int)>& body, std::string_view input) {
  Child child;
  int inputPipe[2], outputPipe[2], reportPipe[2];
  if (pipe(inputPipe) != 0 || pipe(outputPipe) != 0 || pipe(reportPipe) != 0) return child;
  child.pid = fork();
  if (child.pid == 0) {
    setsid();
    dup2(inputPipe[0], STDIN_FILENO);
    dup2(outputPipe[1], STDOUT_FILENO);
    close(inputPipe[0]);
    close(inputPipe[1]);
    close(outputPipe[0]);
    close(outputPipe[1]);
    close(reportPipe[0]);
    _exit(body(reportPipe[1]));
  }
  close(inputPipe[0]);
  close(outputPipe[1]);
  close(reportPipe[1]);
  [[maybe_unused]] const ssize_t written = write(inputPipe[1], input.data(), input.size());
  close(inputPipe[1]);
  child.master = outputPipe[0];
  child.report = reportPipe[0];
  return child;
}

bool awaitReport(Child& child, std::string_view text) {
  return collect(child, [&] { return child.reportText.find(text) != std::string::npos; });
}

bool awaitOutput(Child& child, std::string_view text, size_t from) {
  return collect(child, [&] { return child.output.find(text, from) != std::string::npos; });
}

int awaitExit(Child& child) {
  if (!collect(child, [&] { return child.master < 0 && child.report < 0; })) {
    kill(child.pid, SIGKILL);  // hung: end it so the test fails instead of waiting forever
  }
  int status = 0;
  waitpid(child.pid, &status, 0);
  return status;
}

void report(int reportFd, std::string_view text) {
  [[maybe_unused]] const ssize_t written = write(reportFd, text.data(), text.size());
}

void stopForTracing() {
  ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
  raise(SIGSTOP);
}

bool typeCtrlCBetweenWaitAndRead(Child& child, std::string_view typed, std::string& why) {
  const auto deadline = Clock::now() + kPatience;
  int status = 0;
  bool placed = false;
  if (!awaitStop(child.pid, deadline, status) || WSTOPSIG(status) != SIGSTOP) {
    why = "the child did not stop for tracing";
  } else if (ptrace(PTRACE_SETOPTIONS, child.pid, nullptr,
                    ptraceData(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL)) != 0) {
    why = std::string("ptrace: ") + std::strerror(errno);
  } else {
    char name[64];
    const int slave = ptsname_r(child.master, name, sizeof name) == 0
                          ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC)
                          : -1;
    if (slave < 0) {
      why = std::string("the terminal's slave side: ") + std::strerror(errno);
    } else {
      placed = placeCtrlC(child, slave, typed, deadline, why);
      close(slave);
    }
  }
  if (!placed) kill(child.pid, SIGKILL);  // a traced child left stopped would never end
  return placed;
}

}  // namespace skorv
