#include "platform/terminal/posix/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/terminal/abnormal_end.h"
#include "platform/terminal/fixed_text.h"
#include "platform/terminal/posix/waiting.h"
#include "platform/terminal/process_system.h"

namespace skorv {
namespace {

// Written before the handlers are installed, read by them.
struct HandlerTerminal {
  int fd = -1;
  termios original{};
  termios raw{};
};
HandlerTerminal handlerTerminal;

constexpr std::string_view kResetSequence = "\x1b[0m\x1b[?25h";
// A terminal that takes nothing (an ssh session that stopped flowing) is given up after this.
constexpr int kRestoreWriteMilliseconds = 200;

// Writes the bytes without ever blocking, waiting for room at most until `deadline`
// (async-signal-safe). What does not fit by then is dropped.
void writeWithoutBlocking(int fd, std::string_view bytes, const timespec& deadline) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  writeBefore(fd, bytes, deadline);
  if (flags >= 0) fcntl(fd, F_SETFL, flags);
}

// Resets the attributes, shows the cursor and restores the saved mode (async-signal-safe). Never
// blocks: the reset is given up when the terminal takes nothing, the mode is set regardless.
void restoreTerminalMode() {
  if (handlerTerminal.fd < 0) return;
  const int savedErrno = errno;
  writeWithoutBlocking(handlerTerminal.fd, kResetSequence,
                       deadlineAfter(kRestoreWriteMilliseconds));
  tcsetattr(handlerTerminal.fd, TCSANOW, &handlerTerminal.original);
  errno = savedErrno;
}

void onInterrupt(int) {
  raiseSignalBits(kBreakSignal);
}

void onResize(int) {
  raiseSignalBits(kRepaintSignal);
}

// The signal's name as kill(1) takes it.
std::string_view signalName(int signo) {
  switch (signo) {
    case SIGHUP:
      return "SIGHUP";
    case SIGQUIT:
      return "SIGQUIT";
    case SIGTERM:
      return "SIGTERM";
    case SIGPIPE:
      return "SIGPIPE";
    case SIGUSR1:
      return "SIGUSR1";
    case SIGUSR2:
      return "SIGUSR2";
    case SIGALRM:
      return "SIGALRM";
    case SIGVTALRM:
      return "SIGVTALRM";
    case SIGPROF:
      return "SIGPROF";
    case SIGXCPU:
      return "SIGXCPU";
    default:
      return "a signal";
  }
}

void onTerminate(int signo) {
  restoreTerminalMode();
  FixedText<64> what;
  what.add("ended by ");
  what.add(signalName(signo));
  recordAbnormalEnd(what.text(), 128 + signo);
  _exit(128 + signo);
}

void onResume(int) {
  const int savedErrno = errno;
  if (handlerTerminal.fd >= 0) tcsetattr(handlerTerminal.fd, TCSADRAIN, &handlerTerminal.raw);
  raiseSignalBits(kRepaintSignal);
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
  // Resumed, or the stop was discarded (a process group without a parent shell to resume it):
  // raw mode again either way, and the screen repainted.
  if (handlerTerminal.fd >= 0) tcsetattr(handlerTerminal.fd, TCSANOW, &handlerTerminal.raw);
  raiseSignalBits(kRepaintSignal);
  const struct sigaction ours = actionFor(onStop);
  sigaction(signo, &ours, nullptr);
  errno = savedErrno;
}

}  // namespace

void installBreakHandler(SavedHandlers& saved) {
  saved.terminal = false;
  install(SIGINT, onInterrupt, saved.interrupt);
  for (size_t i = 0; i < std::size(kTerminatingSignals); ++i) {
    install(kTerminatingSignals[i], onTerminate, saved.terminating[i]);
  }
}

void installTerminalHandlers(SavedHandlers& saved, int fd, const termios& original,
                             const termios& raw) {
  handlerTerminal = HandlerTerminal{fd, original, raw};
  installBreakHandler(saved);
  saved.terminal = true;
  install(SIGTSTP, onStop, saved.stop);
  install(SIGCONT, onResume, saved.resume);
  install(SIGWINCH, onResize, saved.resize);
}

void restoreHandlers(const SavedHandlers& saved) {
  sigaction(SIGINT, &saved.interrupt, nullptr);
  for (size_t i = 0; i < std::size(kTerminatingSignals); ++i) {
    sigaction(kTerminatingSignals[i], &saved.terminating[i], nullptr);
  }
  if (saved.terminal) {
    sigaction(SIGTSTP, &saved.stop, nullptr);
    sigaction(SIGCONT, &saved.resume, nullptr);
    sigaction(SIGWINCH, &saved.resize, nullptr);
    handlerTerminal = HandlerTerminal{};
  }
}

void endAbnormally(std::string_view line, int exitCode) {
  restoreTerminalMode();
  const timespec deadline = deadlineAfter(kRestoreWriteMilliseconds);
  const int fd = handlerTerminal.fd >= 0 ? handlerTerminal.fd : STDOUT_FILENO;
  // On a terminal the line starts on a line of its own, wherever the cursor was.
  if (handlerTerminal.fd >= 0) writeWithoutBlocking(fd, "\r\n", deadline);
  writeWithoutBlocking(fd, line, deadline);
  writeWithoutBlocking(fd, handlerTerminal.fd >= 0 ? "\r\n" : "\n", deadline);
  recordAbnormalEnd(line, exitCode);
  _exit(exitCode);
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
