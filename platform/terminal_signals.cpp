#include "platform/terminal_signals.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace skorv {
namespace {

// Written before the handlers are installed, read by them.
struct HandlerTerminal {
  int fd = -1;
  termios original{};
  termios raw{};
};
HandlerTerminal handlerTerminal;

// kBreakSignal and kRepaintSignal, set by the handlers and taken by the device.
std::atomic<unsigned> pending{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "the bits are set in signal handlers");

constexpr char kResetSequence[] = "\x1b[0m\x1b[?25h";

// Resets the attributes, shows the cursor and restores the saved mode (async-signal-safe).
void restoreTerminalMode() {
  if (handlerTerminal.fd < 0) return;
  [[maybe_unused]] const ssize_t written =
      write(handlerTerminal.fd, kResetSequence, sizeof kResetSequence - 1);
  tcsetattr(handlerTerminal.fd, TCSADRAIN, &handlerTerminal.original);
}

void onInterrupt(int) {
  pending.fetch_or(kBreakSignal);
}

void onResize(int) {
  pending.fetch_or(kRepaintSignal);
}

void onTerminate(int signo) {
  restoreTerminalMode();
  _exit(128 + signo);
}

void onResume(int) {
  const int savedErrno = errno;
  if (handlerTerminal.fd >= 0) tcsetattr(handlerTerminal.fd, TCSADRAIN, &handlerTerminal.raw);
  pending.fetch_or(kRepaintSignal);
  errno = savedErrno;
}

struct sigaction actionFor(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait ends when a signal arrives
  return action;
}

// Installs `handler` for `signo` unless the process was started with the signal ignored.
void install(int signo, void (*handler)(int), struct sigaction& previous) {
  sigaction(signo, nullptr, &previous);
  if (previous.sa_handler == SIG_IGN) return;
  const struct sigaction action = actionFor(handler);
  sigaction(signo, &action, nullptr);
}

void onStop(int signo) {
  const int savedErrno = errno;
  restoreTerminalMode();
  const struct sigaction defaultAction = actionFor(SIG_DFL);
  sigaction(signo, &defaultAction, nullptr);
  sigset_t stopSet;
  sigemptyset(&stopSet);
  sigaddset(&stopSet, signo);
  raise(signo);  // blocked while this handler runs: it stops the process once unblocked
  sigprocmask(SIG_UNBLOCK, &stopSet, nullptr);
  // Resumed: SIGCONT has set raw mode again.
  const struct sigaction ours = actionFor(onStop);
  sigaction(signo, &ours, nullptr);
  errno = savedErrno;
}

}  // namespace

void installBreakHandler(SavedHandlers& saved) {
  saved.terminal = false;
  install(SIGINT, onInterrupt, saved.interrupt);
}

void installTerminalHandlers(SavedHandlers& saved, int fd, const termios& original,
                             const termios& raw) {
  handlerTerminal = HandlerTerminal{fd, original, raw};
  installBreakHandler(saved);
  saved.terminal = true;
  install(SIGTERM, onTerminate, saved.terminate);
  install(SIGHUP, onTerminate, saved.hangup);
  install(SIGTSTP, onStop, saved.stop);
  install(SIGCONT, onResume, saved.resume);
  install(SIGWINCH, onResize, saved.resize);
}

void restoreHandlers(const SavedHandlers& saved) {
  sigaction(SIGINT, &saved.interrupt, nullptr);
  if (saved.terminal) {
    sigaction(SIGTERM, &saved.terminate, nullptr);
    sigaction(SIGHUP, &saved.hangup, nullptr);
    sigaction(SIGTSTP, &saved.stop, nullptr);
    sigaction(SIGCONT, &saved.resume, nullptr);
    sigaction(SIGWINCH, &saved.resize, nullptr);
    handlerTerminal = HandlerTerminal{};
  }
}

const std::atomic<unsigned>& pendingSignals() {
  return pending;
}
bool takeBreakSignal() {
  // The plain load keeps the common case (no Ctrl-C) free of a locked instruction.
  return (pending.load(std::memory_order_relaxed) & kBreakSignal) != 0 &&
         (pending.fetch_and(~kBreakSignal) & kBreakSignal) != 0;
}
bool breakSignalPending() {
  return (pending.load() & kBreakSignal) != 0;
}
bool takeRepaintSignal() {
  return (pending.fetch_and(~kRepaintSignal) & kRepaintSignal) != 0;
}
bool repaintSignalPending() {
  return (pending.load() & kRepaintSignal) != 0;
}

sigset_t blockWaitSignals() {
  sigset_t waitSet;
  sigemptyset(&waitSet);
  sigaddset(&waitSet, SIGINT);
  sigaddset(&waitSet, SIGWINCH);
  sigaddset(&waitSet, SIGCONT);
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &waitSet, &previous);
  return previous;
}

void restoreSignalMask(const sigset_t& mask) {
  sigprocmask(SIG_SETMASK, &mask, nullptr);
}

}  // namespace skorv
