#include "platform/terminal/posix/waiting.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace skorv {
namespace {

constexpr int64_t kNanosecondsPerMillisecond = 1'000'000;
constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;

int64_t toNanoseconds(const timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * kNanosecondsPerSecond + t.tv_nsec;
}

}  // namespace

timespec deadlineAfter(int milliseconds) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const int64_t at = toNanoseconds(now) + int64_t{milliseconds} * kNanosecondsPerMillisecond;
  return timespec{static_cast<time_t>(at / kNanosecondsPerSecond),
                  static_cast<long>(at % kNanosecondsPerSecond)};
}

int millisecondsUntil(const timespec& deadline) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const int64_t left = toNanoseconds(deadline) - toNanoseconds(now);
  if (left <= 0) return 0;
  return static_cast<int>((left + kNanosecondsPerMillisecond - 1) / kNanosecondsPerMillisecond);
}

bool sleepUntil(const timespec& deadline) {
  return clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != EINTR;
}

WaitResult waitReadable(int fd, int timeoutMilliseconds, const sigset_t& mask) {
  pollfd watched{fd, POLLIN, 0};
  timespec timeout{timeoutMilliseconds / 1000, (timeoutMilliseconds % 1000) * 1'000'000L};
  const int ready = ppoll(&watched, 1, timeoutMilliseconds < 0 ? nullptr : &timeout, &mask);
  if (ready > 0) return WaitResult::kReadable;
  if (ready == 0) return WaitResult::kTimedOut;
  return errno == EINTR ? WaitResult::kInterrupted : WaitResult::kReadable;  // the read reports it
}

bool writeBefore(int fd, std::string_view bytes, const timespec& deadline) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const int left = millisecondsUntil(deadline);
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || left == 0) return false;
    pollfd room{fd, POLLOUT, 0};
    poll(&room, 1, left);
  }
  return true;
}

}  // namespace skorv
