/*
 * Runs a child on the far side of a pseudo-terminal and plays the terminal on the near side, in
 * the caller's thread. startPty creates the pair and starts the child; after that nothing is read
 * unless a caller pumps. The waiting functions loop over pumpOnce, which moves output into both
 * the raw log and the emulator, sends the emulator's replies back as keys, and checks for the
 * child's end. The end has two parts that may come in either order: `ended`, the child is reaped,
 * and `drained`, the terminal has no more output. Waits that depend on the last output need both.
 */
#include "tests/support/harness/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Upper bound of one wait inside a pump, so that a child's end is noticed soon even when no output
// arrives.
constexpr Milliseconds kPollSlice{10};
constexpr Milliseconds kKeyWriteTimeout{5000};

// Waits at most until the deadline and at most one slice for output; reads and interprets what
// came, answers the emulator's replies, and notes the end of the pty and of the child.
void pumpOnce(PtySession& session, Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now());
  // A deadline already past gives 0, which makes poll a mere check; 3 ms left gives 3, and 500 ms
  // left gives 10.
  const int waitMs = static_cast<int>(std::clamp(left, Milliseconds{0}, kPollSlice).count());
  if (session.drained) {
    // The terminal is finished but the child is not: sleeping replaces poll, which would return at
    // once on a hung-up terminal and turn the wait into a busy loop.
    if (!session.ended && waitMs > 0) usleep(static_cast<useconds_t>(waitMs * 1000));
  } else {
    pollfd fd{session.master, POLLIN, 0};
    // A hang-up also makes poll return, although only POLLIN is asked for, so the read below gets
    // to see the EIO.
    if (poll(&fd, 1, waitMs) > 0) {
      char buffer[65536];
      const ssize_t got = read(session.master, buffer, sizeof buffer);
      if (got > 0) {
        const std::string_view bytes(buffer, static_cast<size_t>(got));
        session.output.append(bytes);
        feed(session.screen, bytes);
        const std::string replies = takeReplies(session.screen);
        // A program that sent a query may be blocked until the answer arrives, so replies go out
        // before anything else is read.
        if (!replies.empty()) (void)sendKeys(session, replies);
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        session.drained = true;  // EIO: the program has closed its terminal
      }
    }
  }
  // Once a status is stored the child is reaped, and its pid must not be waited for again.
  if (!session.ended) session.ended = reapIfEnded(session.pid);
}

::testing::AssertionResult failureWithScreen(const PtySession& session, std::string what) {
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << what << " (program: " << (session.ended ? describe(*session.ended) : "running")
          << ")\n";
  // With no output at all the dumped screen explains nothing, so the message says that the program
  // probably never ran.
  if (session.ended && session.output.empty()) failure << neverStarted(session) << "\n";
  return failure << dump(snapshot(session));
}

}  // namespace

PtySession::~PtySession() {
  // A stored status means the pid is already reaped and may belong to another process, so it is
  // not signalled.
  if (pid > 0 && !ended) killAndReap(pid);
  if (master >= 0) close(master);
}

PtyStart startPty(const ChildOptions& options, std::string_view before) {
  PtyStart start;
  auto session = std::make_unique<PtySession>();
  int slave = -1;
  winsize size{};
  size.ws_row = kRows;
  size.ws_col = kColumns;
  if (openpty(&session->master, &slave, nullptr, nullptr, &size) != 0) {
    start.error = std::string("openpty: ") + strerror(errno);
    return start;
  }
  fcntl(session->master, F_SETFD, FD_CLOEXEC);
  // Without O_NONBLOCK a write to a program that reads no keys could block for good, and the
  // timeout in sendKeys would never be checked.
  fcntl(session->master, F_SETFL, fcntl(session->master, F_GETFL) | O_NONBLOCK);
  // Replies to queries in the earlier text are dropped; otherwise they would reach the new program
  // as keys nobody typed.
  feed(session->screen, before);
  (void)takeReplies(session->screen);

  int errorPipe[2];
  if (pipe2(errorPipe, O_CLOEXEC) != 0) {
    start.error = std::string("pipe: ") + strerror(errno);
    close(slave);
    return start;
  }
  // Done before fork because it allocates memory, which the child must not do.
  const PreparedExec exec = prepareExec(options);
  const pid_t pid = fork();
  if (pid == 0) {
    // The order matters: only a session leader without a controlling terminal can take one, so
    // setsid comes before TIOCSCTTY. execPrepared later closes the original slave descriptor,
    // leaving the three copies.
    if (setsid() < 0 || ioctl(slave, TIOCSCTTY, 0) != 0 || dup2(slave, 0) < 0 ||
        dup2(slave, 1) < 0 || dup2(slave, 2) < 0) {
      const int err = errno;
      (void)!write(errorPipe[1], &err, sizeof err);
      _exit(127);
    }
    execPrepared(exec, errorPipe[1]);
  }
  // While the parent held the slave open, reading the master would never report EIO and the
  // session would never count as drained. The write end of the error pipe has to go as well, or
  // readExecError would wait forever.
  close(slave);
  close(errorPipe[1]);
  if (pid < 0) {
    start.error = std::string("fork: ") + strerror(errno);
    close(errorPipe[0]);
    return start;
  }
  // Set before the exec report is read, so that the session's destructor also reaps a child whose
  // exec failed.
  session->pid = pid;
  if (const int err = readExecError(errorPipe[0]); err != 0) {
    start.error = "cannot start " + options.program.string() + ": " + strerror(err);
    return start;  // the session's end reaps the child
  }
  start.session = std::move(session);
  return start;
}

::testing::AssertionResult sendKeys(PtySession& session, std::string_view bytes) {
  // One deadline covers the whole call; partial writes do not extend it.
  const auto deadline = Clock::now() + kKeyWriteTimeout;
  while (!bytes.empty()) {
    const ssize_t put = write(session.master, bytes.data(), bytes.size());
    if (put > 0) {
      // The terminal may accept only part of the bytes; the loop goes on with the rest.
      bytes.remove_prefix(static_cast<size_t>(put));
      continue;
    }
    if (put < 0 && errno != EAGAIN && errno != EINTR) {
      return ::testing::AssertionFailure() << "write to the terminal: " << strerror(errno);
    }
    if (Clock::now() >= deadline) {
      return ::testing::AssertionFailure() << "the program reads no keys";
    }
    pollfd fd{session.master, POLLOUT, 0};
    poll(&fd, 1, static_cast<int>(kPollSlice.count()));
  }
  return ::testing::AssertionSuccess();
}

void interrupt(PtySession& session) {
  // Unlike a typed Ctrl-C, this works in raw mode too, since the terminal plays no part. It
  // reaches the one process, not its process group.
  if (session.pid > 0 && !session.ended) kill(session.pid, SIGINT);
}

void pump(PtySession& session, Milliseconds duration) {
  const auto deadline = Clock::now() + duration;
  while (Clock::now() < deadline && !(session.ended && session.drained)) {
    pumpOnce(session, deadline);
  }
}

::testing::AssertionResult waitForScreen(PtySession& session,
                                         const std::function<bool(const ScreenSnapshot&)>& ready,
                                         std::string_view what, Milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // The screen is tested before the deadline, so a zero timeout still checks the present screen
  // and output from the last pump still counts.
  while (!ready(snapshot(session))) {
    if (session.ended && session.drained) {
      return failureWithScreen(session, "the program ended without showing " + std::string(what));
    }
    if (Clock::now() >= deadline) {
      return failureWithScreen(session, "the screen never showed " + std::string(what));
    }
    pumpOnce(session, deadline);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult waitForText(PtySession& session, std::string_view utf8Text,
                                       Milliseconds timeout) {
  return waitForScreen(
      session, [&](const ScreenSnapshot& screen) { return screenContains(screen, utf8Text); },
      "\"" + std::string(utf8Text) + "\"", timeout);
}

::testing::AssertionResult waitForOutput(PtySession& session, std::string_view bytes,
                                         Milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // Searches the whole log from the start of the session, so bytes written before this call
  // satisfy it too.
  while (session.output.find(bytes) == std::string::npos) {
    if ((session.ended && session.drained) || Clock::now() >= deadline) {
      return failureWithScreen(session, "the program did not write the awaited bytes");
    }
    pumpOnce(session, deadline);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult waitForRawMode(PtySession& session, Milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    termios mode{};  // the master reports the mode of the program's side
    if (tcgetattr(session.master, &mode) == 0 && (mode.c_lflag & (ICANON | ECHO)) == 0) {
      return ::testing::AssertionSuccess();
    }
    // `ended` alone is enough here: remaining output cannot change the terminal mode.
    if (session.ended || Clock::now() >= deadline) {
      return failureWithScreen(session, "the terminal never went into raw mode");
    }
    pumpOnce(session, deadline);
  }
}

ExitStatus waitForExit(PtySession& session, Milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!(session.ended && session.drained) && Clock::now() < deadline) {
    pumpOnce(session, deadline);
  }
  // If another process keeps the terminal open after the child has ended, the loop runs to the
  // timeout, but the child's real status is still returned.
  return session.ended.value_or(ExitStatus{});
}

std::vector<ExitStatus> waitForExitAll(std::span<PtySession* const> sessions,
                                       Milliseconds timeout) {
  constexpr Milliseconds kTurn{1};
  const auto deadline = Clock::now() + timeout;
  for (bool waiting = true; waiting && Clock::now() < deadline;) {
    waiting = false;
    for (PtySession* session : sessions) {
      if (session->ended && session->drained) continue;
      waiting = true;
      // The short turn keeps a quiet session from holding up the others, whose programs may be
      // blocked on a full terminal.
      pumpOnce(*session, std::min(deadline, Clock::now() + kTurn));
    }
  }
  std::vector<ExitStatus> statuses;
  for (const PtySession* session : sessions)
    statuses.push_back(session->ended.value_or(ExitStatus{}));
  return statuses;
}

ScreenSnapshot snapshot(const PtySession& session) {
  return snapshot(session.screen);
}

std::string neverStarted(const PtySession& session) {
  return "the program ended (" + (session.ended ? describe(*session.ended) : "running") +
         ") without writing a byte to its terminal: it did not start, or its runner failed";
}

}  // namespace e2e
