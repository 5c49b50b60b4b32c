// A program running in a pseudo-terminal of 80x25 whose output a terminal emulator interprets,
// so that the program sees a real terminal: queries are answered, keys arrive as a terminal
// sends them.
//
//   BoardDir board;
//   auto session = startPty({builtProgram("skorv"), {}, board.path});
//   ASSERT_TRUE(waitForText(*session, "SKORV NOW COMPLETE", kProgramTimeout));
//   EXPECT_EQ(waitForExit(*session, kProgramTimeout), exitedWith(0));
//
// The child is a session leader with the pty as its controlling terminal and as standard input,
// output and error, in the given directory with a clean environment (TERM=xterm-256color). Every
// wait has a timeout; destroying the session kills a child that still runs.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/harness/program_process.h"
#include "tests/support/harness/vterm_screen.h"

namespace e2e {

// Long enough for a slow sanitizer build; a test that works returns well before.
inline constexpr Milliseconds kProgramTimeout{20000};

struct PtySession {
  pid_t pid = -1;
  int master = -1;
  VtermScreen screen;
  std::string output;  // every byte the program wrote to the terminal, in order
  std::optional<ExitStatus> ended;
  bool drained = false;  // the pty has delivered its last byte

  PtySession() = default;
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;
};

struct PtyStart {
  std::unique_ptr<PtySession> session;  // null when the program could not be started
  std::string error;                    // why not
};

// Starts the program in a new pseudo-terminal. `before` is fed to the emulator first, as what
// the terminal showed before the program started (a shell's screen).
PtyStart startPty(const ChildOptions& options, std::string_view before = {});

// Writes raw bytes to the terminal as typed keys ("\x1b[18~" is F7; "\x03" is Ctrl-C, which the
// kernel turns into SIGINT for the program while ISIG is on).
::testing::AssertionResult sendKeys(PtySession& session, std::string_view bytes);
// Sends SIGINT to the program directly.
void interrupt(PtySession& session);

// Reads what the program writes for the duration and feeds it to the emulator.
void pump(PtySession& session, Milliseconds duration);
// Pumps until `ready` holds for the screen; fails, with the screen and `what` ("the menu"), on
// timeout or when the program has ended without it.
::testing::AssertionResult waitForScreen(PtySession& session,
                                         const std::function<bool(const ScreenSnapshot&)>& ready,
                                         std::string_view what, Milliseconds timeout);
// Pumps until the screen shows the text; fails, with the screen, on timeout or when the program
// has ended without showing it.
::testing::AssertionResult waitForText(PtySession& session, std::string_view utf8,
                                       Milliseconds timeout);
// Pumps until the program has written the bytes to its terminal (a query, a mode switch).
::testing::AssertionResult waitForOutput(PtySession& session, std::string_view bytes,
                                         Milliseconds timeout);
// Pumps until the program's terminal has ICANON and ECHO off: the program has taken the keyboard.
::testing::AssertionResult waitForRawMode(PtySession& session, Milliseconds timeout);
// Pumps until the program has ended and its last output is on the screen. Kind kTimedOut when it
// still runs at the timeout.
ExitStatus waitForExit(PtySession& session, Milliseconds timeout);

// waitForExit for several sessions at once, all pumped together so that none of the programs
// blocks on a full terminal while another is waited for. The statuses in the sessions' order.
std::vector<ExitStatus> waitForExitAll(std::span<PtySession* const> sessions, Milliseconds timeout);

ScreenSnapshot snapshot(const PtySession& session);

// The line a test gives for a program that ended without writing anything to its terminal: for
// a program under a runner (wine), the runner never started it.
std::string neverStarted(const PtySession& session);

}  // namespace e2e
