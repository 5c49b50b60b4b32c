#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/posix/terminal_signals.h"
#include "platform/terminal/posix/waiting.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_system.h"

namespace skorv {

// The controlling terminal, opened twice: for output and modes, and for input.
struct Terminal {
  int fd = -1;  // output and modes
  // The same terminal opened again, non-blocking, for input. A wait that saw input arrive does
  // not promise the read after it anything: a Ctrl-C in between makes the terminal discard its
  // unread input, and a blocking read would then wait with the SIGINT blocked, for ever.
  int inputFd = -1;
  termios original{};  // the mode found at open, restored at close
  SavedHandlers handlers;
  TerminalFrame frame;
  std::vector<uint8_t> input;  // bytes read from the terminal, not yet decoded
  std::deque<uint8_t> keys;    // decoded DOS key bytes, not yet read
};

namespace {

constexpr int kEscapeTimeoutMilliseconds = 40;  // an Esc alone for this long is the Esc key
constexpr std::string_view kBell = "\a";
// A terminal opened non-blocking by another program that takes nothing for this long is given up.
constexpr int kFullTerminalMilliseconds = 1000;

termios rawMode(const termios& original) {
  termios raw = original;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  raw.c_lflag |= ISIG;
  // Ctrl-C alone is a signal: Ctrl-\ and Ctrl-Z arrive as keys 28 and 26, as on DOS.
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

TerminalSize querySize(int fd) {
  TerminalSize size;
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    size = TerminalSize{ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel};
  }
  return size;
}

// Writes every byte. Gives up on an error (the terminal has gone away), on a write that takes
// nothing, and when a terminal opened non-blocking by someone else stays full for a second.
void writeAll(int fd, std::string_view bytes) {
  writeBefore(fd, bytes, deadlineAfter(kFullTerminalMilliseconds));
}

// Reads what the terminal has into the input queue. False when the terminal has gone away.
bool readInput(Terminal& t) {
  uint8_t buffer[256];
  const ssize_t n = read(t.inputFd, buffer, sizeof buffer);
  if (n > 0) {
    t.input.insert(t.input.end(), buffer, buffer + n);
    return true;
  }
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

// Decodes the input queue into keys. Returns whether its end is an unfinished sequence.
bool decodeInput(Terminal& t, bool final) {
  const KeyDecoding decoded = decodeKeys(t.input, final);
  t.keys.insert(t.keys.end(), decoded.keys.begin(), decoded.keys.end());
  t.input.erase(t.input.begin(), t.input.begin() + static_cast<std::ptrdiff_t>(decoded.consumed));
  return decoded.needMore;
}

// The next key byte, waiting with the signals of `waitMask`; -1 when a Ctrl-C ended the wait (the
// console then acts on the break at once) or the terminal has gone away.
int nextKey(Terminal& t, const sigset_t& waitMask) {
  for (;;) {
    if (breakSignalPending()) return -1;
    if (!t.keys.empty()) {
      const uint8_t key = t.keys.front();
      t.keys.pop_front();
      return key;
    }
    if (repaintSignalPending()) repaintLastFrame(t);
    const bool unfinished = !t.input.empty() && decodeInput(t, false);
    if (!t.keys.empty()) continue;
    const int timeout = unfinished ? kEscapeTimeoutMilliseconds : -1;
    switch (waitReadable(t.inputFd, timeout, waitMask)) {
      case WaitResult::kReadable:
        if (!readInput(t)) return -1;
        break;
      case WaitResult::kTimedOut:
        decodeInput(t, true);
        break;
      case WaitResult::kInterrupted:
        break;
    }
  }
}

}  // namespace

namespace system {

Terminal* openTerminal() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  const int inputFd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  termios original{};
  if (inputFd < 0 || tcgetattr(fd, &original) != 0) {
    if (inputFd >= 0) close(inputFd);
    close(fd);
    return nullptr;
  }
  const termios raw = rawMode(original);
  auto* t = new Terminal{};
  t->fd = fd;
  t->inputFd = inputFd;
  t->original = original;
  installTerminalHandlers(t->handlers, fd, original, raw);
  tcsetattr(fd, TCSADRAIN, &raw);
  return t;
}

void closeTerminal(Terminal* t) {
  tcsetattr(t->fd, TCSADRAIN, &t->original);
  restoreHandlers(t->handlers);
  close(t->inputFd);
  close(t->fd);
  delete t;
}

TerminalFrame& frameOf(Terminal& t) {
  return t.frame;
}

TerminalSize measure(Terminal& t) {
  return querySize(t.fd);
}

void send(Terminal& t, std::string_view bytes) {
  writeAll(t.fd, bytes);
}

// A resize or a resume arrives as a signal, which sets its bit by itself.
void takeEvents(Terminal&) {}

int64_t nowMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

int readKey(Terminal& t) {
  const sigset_t waitMask = blockWaitSignals();
  const int key = nextKey(t, waitMask);
  restoreSignalMask(waitMask);
  return key;
}

void discardKeys(Terminal& t) {
  t.keys.clear();
  t.input.clear();
  tcflush(t.fd, TCIFLUSH);
}

void sleep(Terminal& t, int milliseconds) {
  const timespec deadline = deadlineAfter(milliseconds);
  while (!sleepUntil(deadline)) {
    if (repaintSignalPending()) repaintLastFrame(t);
  }
}

void beep(Terminal& t) {
  writeAll(t.fd, kBell);
}

// The reply is taken to begin at the first Esc that arrives after the query and to run until
// isComplete accepts it; bytes before that Esc and after the end of the reply are keys typed
// meanwhile and join the input queue. (A key typed in the middle of a reply is taken as part of
// it.)
bool query(Terminal& terminal, std::string_view request, std::string& reply,
           bool (*isComplete)(std::string_view reply), int timeoutMilliseconds) {
  writeAll(terminal.fd, request);
  reply.clear();
  const timespec deadline = deadlineAfter(timeoutMilliseconds);
  const sigset_t waitMask = blockWaitSignals();
  bool complete = false;
  bool inReply = false;
  while (!complete) {
    const int left = millisecondsUntil(deadline);
    if (left == 0) break;
    const WaitResult waited = waitReadable(terminal.inputFd, left, waitMask);
    if (waited == WaitResult::kTimedOut) break;
    if (waited == WaitResult::kInterrupted) continue;
    uint8_t buffer[256];
    const ssize_t n = read(terminal.inputFd, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) break;
    for (ssize_t i = 0; i < n; ++i) {
      const uint8_t b = buffer[i];
      // The reply starts with Esc; bytes before it and after its end are keys typed meanwhile.
      if (complete || (!inReply && b != 27)) {
        terminal.input.push_back(b);
        continue;
      }
      inReply = true;
      reply.push_back(static_cast<char>(b));
      complete = isComplete(reply);
    }
  }
  restoreSignalMask(waitMask);
  return complete;
}

}  // namespace system
}  // namespace skorv
