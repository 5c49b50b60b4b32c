// Waits that signals may interrupt: sleeping to a deadline on the monotonic clock, waiting for
// input on a file descriptor, and writing to one that may be full.
#pragma once

#include <signal.h>
#include <time.h>

#include <string_view>

namespace skorv {

// The monotonic time `milliseconds` from now.
timespec deadlineAfter(int milliseconds);
// Milliseconds left until `deadline`, rounded up; 0 once it has passed.
int millisecondsUntil(const timespec& deadline);
// Sleeps until `deadline`. Returns false when a signal interrupted the sleep first.
bool sleepUntil(const timespec& deadline);

enum class WaitResult { kReadable, kTimedOut, kInterrupted };
// Waits until `fd` can be read (or has hung up), at most `timeoutMilliseconds` (-1: no limit),
// with the signal mask `mask` in force while waiting (so signals blocked outside the wait end it).
WaitResult waitReadable(int fd, int timeoutMilliseconds, const sigset_t& mask);

// Writes every byte to `fd`, resuming after signals (async-signal-safe). When `fd` takes nothing
// for now (it is non-blocking and full), waits for room until `deadline`; gives up then, on an
// error, and on a write that takes nothing. Returns true when every byte went.
bool writeBefore(int fd, std::string_view bytes, const timespec& deadline);

}  // namespace skorv
