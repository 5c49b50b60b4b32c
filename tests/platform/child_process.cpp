#include "child_process.h"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

namespace skorv {
namespace {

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

bool awaitOutput(Child& child, std::string_view text) {
  return collect(child, [&] { return child.output.find(text) != std::string::npos; });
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

}  // namespace skorv
