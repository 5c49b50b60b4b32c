// Runs commands one after the other and prints what they cost, for bench/run.
//
//   measure_run [--pty] [--marker TEXT] DIR -- COMMAND [ARG...] [-- COMMAND [ARG...]]...
//
// Each command runs in DIR; with --pty it runs on a new 80x25 pseudo-terminal that is its
// controlling terminal and its standard streams, and every byte it writes there is drained and
// counted (nothing is answered: terminal queries time out as on a terminal that does not know
// them). Without --pty the command's standard streams are this program's.
//
// Prints one line of KEY=VALUE fields:
//   cpu_s        user + system CPU seconds of all commands (and any children they waited for)
//   user_s sys_s the two parts
//   maxrss_kib   the largest peak resident set of any of them
//   wall_s       elapsed seconds
//   tty_bytes    bytes written to the terminal (0 without --pty)
//   after_marker bytes written after the end of the first occurrence of TEXT (-1: never seen)
//   exit         the first nonzero exit code, or 0; 128+N for a command ended by signal N
// Exits 0 when every command exited 0, else 1.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Options {
  bool pty = false;
  std::string marker;
  std::string directory;
  std::vector<std::vector<std::string>> commands;
};

struct Cost {
  double userSeconds = 0;
  double systemSeconds = 0;
  long maxRssKib = 0;
  long long ttyBytes = 0;
  long long afterMarker = -1;
  int exitCode = 0;
};

// Counts the terminal's bytes and finds the marker even when it arrives split over two reads.
struct ByteCounter {
  std::string_view marker;
  std::string tail;  // the last marker.size() - 1 bytes, while the marker has not been seen
  long long total = 0;
  long long markerEnd = -1;  // byte count at the end of the first marker

  void add(std::string_view bytes) {
    if (markerEnd < 0 && !marker.empty()) {
      const std::string window = tail + std::string(bytes);
      const size_t at = window.find(marker);
      if (at != std::string::npos) {
        markerEnd = total - static_cast<long long>(tail.size()) +
                    static_cast<long long>(at + marker.size());
      } else {
        const size_t keep = std::min(window.size(), marker.size() - 1);
        tail = window.substr(window.size() - keep);
      }
    }
    total += static_cast<long long>(bytes.size());
  }
};

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double monotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

bool parseOptions(int argc, char** argv, Options& options) {
  int i = 1;
  for (; i < argc && std::string_view(argv[i]).starts_with("--") && argv[i][2] != '\0'; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--pty") {
      options.pty = true;
    } else if (flag == "--marker" && i + 1 < argc) {
      options.marker = argv[++i];
    } else {
      return false;
    }
  }
  if (i >= argc) return false;
  options.directory = argv[i++];
  while (i < argc) {
    if (std::string_view(argv[i]) != "--") return false;
    std::vector<std::string> command;
    for (++i; i < argc && std::string_view(argv[i]) != "--"; ++i) command.emplace_back(argv[i]);
    if (command.empty()) return false;
    options.commands.push_back(std::move(command));
  }
  return !options.commands.empty();
}

[[noreturn]] void execInChild(const std::vector<std::string>& command, const std::string& dir) {
  if (chdir(dir.c_str()) != 0) {
    std::perror(dir.c_str());
    _exit(127);
  }
  std::vector<char*> argv;
  for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  std::perror(argv[0]);
  _exit(127);
}

// Reads the pty until the child has closed it (EIO) and returns when the child can be reaped.
void drain(int master, ByteCounter& counter) {
  char buffer[65536];
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, -1) < 0 && errno != EINTR) return;
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got > 0) {
      counter.add(std::string_view(buffer, static_cast<size_t>(got)));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      return;
    }
  }
}

// Starts one command, waits for it and adds its cost. False when it could not be started.
bool runOne(const Options& options, const std::vector<std::string>& command, Cost& cost) {
  ByteCounter counter;
  counter.marker = options.marker;
  int master = -1;
  pid_t pid = -1;
  if (options.pty) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid = forkpty(&master, nullptr, nullptr, &size);
  } else {
    pid = fork();
  }
  if (pid < 0) {
    std::perror("fork");
    return false;
  }
  if (pid == 0) execInChild(command, options.directory);
  if (master >= 0) {
    drain(master, counter);
    close(master);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("wait4");
      return false;
    }
  }
  cost.userSeconds += seconds(usage.ru_utime);
  cost.systemSeconds += seconds(usage.ru_stime);
  cost.maxRssKib = std::max(cost.maxRssKib, usage.ru_maxrss);
  cost.ttyBytes += counter.total;
  if (counter.markerEnd >= 0) cost.afterMarker = counter.total - counter.markerEnd;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (cost.exitCode == 0) cost.exitCode = code;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: %s [--pty] [--marker TEXT] DIR -- COMMAND [ARG...] [-- COMMAND...]\n",
                 argv[0]);
    return 2;
  }
  Cost cost;
  const double start = monotonicSeconds();
  for (const std::vector<std::string>& command : options.commands) {
    if (!runOne(options, command, cost)) return 1;
  }
  const double wall = monotonicSeconds() - start;
  std::printf(
      "cpu_s=%.4f user_s=%.4f sys_s=%.4f maxrss_kib=%ld wall_s=%.3f tty_bytes=%lld "
      "after_marker=%lld exit=%d\n",
      cost.userSeconds + cost.systemSeconds, cost.userSeconds, cost.systemSeconds, cost.maxRssKib,
      wall, cost.ttyBytes, cost.afterMarker, cost.exitCode);
  return cost.exitCode == 0 ? 0 : 1;
}
