// The line goes to the system logger's socket, /dev/log, as syslog(3) would send it
// ("<PRI>Mmm dd hh:mm:ss IDENT[PID]: LINE", facility user), but never waits long for it: a logger
// that stopped reading (its queue full, the daemon hung) would otherwise hold a finished run
// forever, and cron would mail nothing. The message is made in a buffer of its own with
// async-signal-safe calls only, so that a signal handler sends the line of an abnormal end the
// same way.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/terminal/fixed_text.h"
#include "platform/terminal/system_log.h"

namespace skorv {
namespace {

constexpr char kLogSocket[] = "/dev/log";
// How long a line may wait for the logger to take it: a logger that reads takes it at once.
constexpr int kLoggerWaitSeconds = 2;
constexpr size_t kLongestMessage = 8192;

using Message = FixedText<kLongestMessage>;

// What the handler of an abnormal end needs, made before: the identity, the beginning of the
// line, and the offset of local time from UTC.
struct Prepared {
  std::atomic<bool> ready{false};
  Message identity;
  Message prefix;
  long utcOffsetSeconds = 0;
};
Prepared prepared;

long utcOffsetNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  return ::localtime_r(&now, &local) != nullptr ? local.tm_gmtoff : 0;
}

// "Mmm dd hh:mm:ss " of the local time that is `offset` seconds from UTC, by arithmetic alone.
void addTimestamp(Message& m, long offset) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const long long local = static_cast<long long>(now.tv_sec) + offset;
  long long days = local / 86400;
  long long second = local % 86400;
  if (second < 0) {
    second += 86400;
    --days;
  }
  // The civil date of a day count from 1970-01-01 (H. Hinnant's days_from_civil, reversed).
  const long long z = days + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long dayOfEra = z - era * 146097;
  const long long yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long monthFromMarch = (5 * dayOfYear + 2) / 153;
  const long long day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
  const long long month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
  m.add(kMonths[month - 1]);
  m.add(" ");
  m.addNumber(day, 2, true);
  m.add(" ");
  m.addNumber(second / 3600, 2);
  m.add(":");
  m.addNumber(second / 60 % 60, 2);
  m.add(":");
  m.addNumber(second % 60, 2);
  m.add(" ");
}

// A socket connected to the logger, of the kind it listens with; -1 when there is none.
int connectToLogger(int& type) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, kLogSocket, sizeof kLogSocket);
  for (const int kind : {SOCK_DGRAM, SOCK_STREAM}) {
    const int fd = ::socket(AF_UNIX, kind | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      type = kind;
      return fd;
    }
    const int err = errno;
    ::close(fd);
    // A logger that listens on a stream socket refuses a datagram one with EPROTOTYPE.
    if (err != EPROTOTYPE) return -1;
  }
  return -1;
}

long long monotonicMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Sends the whole message within the wait; false when the logger did not take it.
bool sendWithin(int fd, std::string_view message, int waitSeconds) {
  const long long deadline = monotonicMilliseconds() + waitSeconds * 1000LL;
  size_t sent = 0;
  while (sent < message.size()) {
    const ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n >= 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOBUFS) return false;
    const long long left = deadline - monotonicMilliseconds();
    if (left <= 0) return false;
    pollfd ready{.fd = fd, .events = POLLOUT, .revents = 0};
    if (::poll(&ready, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
  }
  return true;
}

void toStandardError(std::string_view text) {
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
}

// Sends "IDENT[PID]: LINE" as an entry of `level`, with the local time `utcOffset` from UTC; an
// error also to standard error when that is no terminal. Async-signal-safe.
void send(std::string_view identity, LogLevel level, std::string_view line, long utcOffset) {
  // The run is over: a standard error whose reader is gone (a closed pipe) must not end the
  // program before its line reaches the log, nor change its exit code.
  ::signal(SIGPIPE, SIG_IGN);
  Message tagged;
  tagged.add(identity);
  tagged.add("[");
  tagged.addNumber(::getpid());
  tagged.add("]: ");
  tagged.add(line);
  if (level == LogLevel::kError && ::isatty(STDERR_FILENO) == 0) {
    Message out = tagged;
    out.add("\n");
    toStandardError(out.text());
  }
  int type = SOCK_DGRAM;
  const int fd = connectToLogger(type);
  if (fd < 0) return;
  Message message;
  message.add("<");
  message.addNumber(LOG_USER | (level == LogLevel::kError ? LOG_ERR : LOG_INFO));
  message.add(">");
  addTimestamp(message, utcOffset);
  message.add(tagged.text());
  // On a stream the message ends where its terminating NUL is.
  if (type == SOCK_STREAM) message.add(std::string_view("", 1));
  const bool taken = sendWithin(fd, message.text(), kLoggerWaitSeconds);
  ::close(fd);
  if (!taken) {
    Message said;
    said.add(identity);
    said.add(": the system log took no line within ");
    said.addNumber(kLoggerWaitSeconds);
    said.add(" seconds; it was: ");
    said.add(line);
    said.add("\n");
    toStandardError(said.text());
  }
}

}  // namespace

void writeSystemLog(const char* identity, LogLevel level, std::string_view line) {
  send(identity, level, line, utcOffsetNow());
}

void prepareAbnormalEndLog(const char* identity, std::string_view prefix) {
  prepared.ready.store(false);
  prepared.identity = Message{};
  prepared.identity.add(identity);
  prepared.prefix = Message{};
  prepared.prefix.add(prefix);
  prepared.utcOffsetSeconds = utcOffsetNow();
  prepared.ready.store(true);
}

void sendAbnormalEndLog(std::string_view outcome) {
  if (!prepared.ready.load()) return;
  Message line = prepared.prefix;
  line.add(outcome);
  send(prepared.identity.text(), LogLevel::kError, line.text(), prepared.utcOffsetSeconds);
}

}  // namespace skorv
