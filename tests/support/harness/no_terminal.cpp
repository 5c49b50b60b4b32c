#include "tests/support/harness/no_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// A descriptor holding the input, read from its start: a memory file, or /dev/null.
int inputDescriptor(const std::optional<std::string>& input) {
  if (!input) return open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int fd = memfd_create("stdin", MFD_CLOEXEC);
  if (fd < 0) return -1;
  std::string_view left = *input;
  while (!left.empty()) {
    const ssize_t put = write(fd, left.data(), left.size());
    if (put <= 0) {
      close(fd);
      return -1;
    }
    left.remove_prefix(static_cast<size_t>(put));
  }
  lseek(fd, 0, SEEK_SET);
  return fd;
}

}  // namespace

NoTerminalRun runWithoutTerminal(const ChildOptions& options,
                                 const std::optional<std::string>& input, Milliseconds timeout) {
  NoTerminalRun run;
  const int in = inputDescriptor(input);
  int out[2];
  int err[2];
  int errorPipe[2];
  if (in < 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 ||
      pipe2(errorPipe, O_CLOEXEC) != 0) {
    run.error = std::string("cannot make the standard streams: ") + strerror(errno);
    return run;
  }
  const PreparedExec exec = prepareExec(options);
  const pid_t pid = fork();
  if (pid == 0) {
    if (setsid() < 0 || dup2(in, 0) < 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0) {
      const int error = errno;
      (void)!write(errorPipe[1], &error, sizeof error);
      _exit(127);
    }
    execPrepared(exec, errorPipe[1]);
  }
  for (int fd : {in, out[1], err[1], errorPipe[1]}) close(fd);
  if (pid < 0) {
    run.error = std::string("fork: ") + strerror(errno);
    for (int fd : {out[0], err[0], errorPipe[0]}) close(fd);
    return run;
  }
  if (const int error = readExecError(errorPipe[0]); error != 0) {
    run.error = "cannot start " + options.program.string() + ": " + strerror(error);
  }

  const auto deadline = Clock::now() + timeout;
  pollfd streams[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* captured[2] = {&run.out, &run.err};
  std::optional<ExitStatus> ended;
  while (streams[0].fd >= 0 || streams[1].fd >= 0 || !ended) {
    const auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    poll(streams, 2, static_cast<int>(std::min<Milliseconds::rep>(left.count(), 10)));
    for (int i = 0; i < 2; ++i) {
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t got = read(streams[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        captured[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(streams[i].fd);
        streams[i].fd = -1;  // poll skips it from now on
      }
    }
    if (!ended) ended = reapIfEnded(pid);
  }
  for (const pollfd& stream : streams) {
    if (stream.fd >= 0) close(stream.fd);
  }
  if (!ended) killAndReap(pid);
  run.status = ended.value_or(ExitStatus{});
  return run;
}

}  // namespace e2e
