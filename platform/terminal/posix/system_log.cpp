// The line goes to the system logger's socket, /dev/log, as syslog(3) would send it
// ("<PRI>Mmm dd hh:mm:ss IDENT[PID]: LINE", facility user), but never waits long for it: a logger
// that stopped reading (its queue full, the daemon hung) would otherwise hold a finished run
// forever, and cron would mail nothing.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/terminal/system_log.h"

namespace skorv {
namespace {

constexpr char kLogSocket[] = "/dev/log";
// How long a line may wait for the logger to take it: a logger that reads takes it at once.
constexpr std::chrono::milliseconds kLoggerWait{2000};

// A socket connected to the logger, of the kind it listens with; -1 when there is none.
int connectToLogger() {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", kLogSocket);
  for (const int type : {SOCK_DGRAM, SOCK_STREAM}) {
    const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    const int err = errno;
    ::close(fd);
    // A logger that listens on a stream socket refuses a datagram one with EPROTOTYPE.
    if (err != EPROTOTYPE) return -1;
  }
  return -1;
}

// Sends the whole message within the wait; false when the logger did not take it.
bool sendWithin(int fd, const std::string& message, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  size_t sent = 0;
  while (sent < message.size()) {
    const ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n >= 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOBUFS) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{.fd = fd, .events = POLLOUT, .revents = 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
  }
  return true;
}

// "IDENT[PID]: LINE", the part of the message that also goes to standard error.
std::string tagged(const char* identity, std::string_view line) {
  std::string text = identity;
  text += '[' + std::to_string(::getpid()) + "]: ";
  return text.append(line);
}

// "<PRI>Mmm dd hh:mm:ss " in local time, as syslog(3) begins its message.
std::string header(int priority) {
  char stamp[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local) != nullptr) {
    std::strftime(stamp, sizeof stamp, "%h %e %T ", &local);
  }
  return '<' + std::to_string(priority) + '>' + stamp;
}

void toStandardError(const std::string& text) {
  const std::string line = text + '\n';
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace

void writeSystemLog(const char* identity, LogLevel level, std::string_view line) {
  // The run is over: a standard error whose reader is gone (a closed pipe) must not end the
  // program before its line reaches the log, nor change its exit code.
  ::signal(SIGPIPE, SIG_IGN);
  const std::string text = tagged(identity, line);
  if (level == LogLevel::kError && ::isatty(STDERR_FILENO) == 0) toStandardError(text);
  const int priority = LOG_USER | (level == LogLevel::kError ? LOG_ERR : LOG_INFO);
  const int fd = connectToLogger();
  if (fd < 0) return;
  std::string message = header(priority) + text;
  int type = 0;
  socklen_t length = sizeof type;
  // On a stream the message ends where its terminating NUL is.
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM) {
    message += '\0';
  }
  const bool taken = sendWithin(fd, message, kLoggerWait);
  ::close(fd);
  if (!taken) {
    toStandardError(std::string(identity) + ": the system log took no line within " +
                    std::to_string(kLoggerWait.count() / 1000) +
                    " seconds; it was: " + std::string(line));
  }
}

}  // namespace skorv
