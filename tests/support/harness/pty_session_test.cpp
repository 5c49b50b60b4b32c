// The pseudo-terminal session with /bin/sh and printf as the program: what it shows, the replies
// it gets, keys, signals, exits, timeouts, and the terminal and environment it runs in.
#include "tests/support/harness/pty_session.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>

#include "tests/support/harness/board_dir.h"

namespace e2e {
namespace {

using std::chrono::steady_clock;

// Limit for steps that should finish quickly; a passing wait returns as soon as its condition
// holds.
constexpr Milliseconds kShort{5000};

// Adds no environment entries, so scripts see just the clean environment that prepareExec builds.
ChildOptions shell(const BoardDir& board, const std::string& script) {
  return {.program = "/bin/sh", .arguments = {"-c", script}, .directory = board.path};
}

TEST(PtySessionTest, ShowsColouredOutput) {
  // Declared before the session and so destroyed after it: the child is gone before its directory
  // object is.
  BoardDir board;
  PtyStart start = startPty(shell(board, "printf '\\033[31mX'"));
  ASSERT_TRUE(start.session) << start.error;
  EXPECT_EQ(waitForExit(*start.session, kShort), exitedWith(0));
  const ScreenSnapshot snap = snapshot(*start.session);
  // Escape code 31 is red, which the snapshot stores as colour 4. The one character moves the
  // cursor from column 1 to 2.
  EXPECT_EQ(cellAt(snap, 1, 1), (TextCell{U'X', 4, 0, false, false})) << dump(snap);
  EXPECT_EQ(snap.cursorRow, 1);
  EXPECT_EQ(snap.cursorColumn, 2);
  // The raw log keeps the escape sequence, which the screen shows only as a colour.
  EXPECT_EQ(start.session->output, "\x1b[31mX");
}

TEST(PtySessionTest, QueriesAreAnsweredThroughThePty) {
  BoardDir board;
  // Raw mode so the reply is not echoed; it comes back with ESC shown as 'E'.
  PtyStart start = startPty(shell(
      board,
      "stty raw -echo; printf '\\033[c'; r=$(head -c 7 | tr '\\033' E); printf '<%s>' \"$r\""));
  ASSERT_TRUE(start.session) << start.error;
  EXPECT_TRUE(waitForText(*start.session, "<E[?1;2c>", kShort));
  EXPECT_EQ(waitForExit(*start.session, kShort), exitedWith(0));
}

TEST(PtySessionTest, KeysArriveAsTyped) {
  BoardDir board;
  PtyStart start = startPty(shell(board, "read line; echo \"got:$line\""));
  ASSERT_TRUE(start.session) << start.error;
  // The keys may arrive before the shell reads; the terminal keeps them. Its default mode turns
  // "\r" into "\n", which completes the line for read.
  EXPECT_TRUE(sendKeys(*start.session, "hello\r"));
  EXPECT_TRUE(waitForText(*start.session, "got:hello", kShort));
  EXPECT_EQ(waitForExit(*start.session, kShort), exitedWith(0));
}

TEST(PtySessionTest, CtrlCKeyAndInterruptBothSendSigint) {
  for (bool byKey : {true, false}) {
    SCOPED_TRACE(byKey ? "Ctrl-C typed" : "interrupt()");
    BoardDir board;
    // Because of exec there is a single process to end, and its death by signal is what the
    // session reports, not a shell's exit code.
    PtyStart start = startPty(shell(board, "echo ready; exec sleep 30"));
    ASSERT_TRUE(start.session) << start.error;
    // Before or after the shell has become sleep, SIGINT ends it.
    ASSERT_TRUE(waitForText(*start.session, "ready", kShort));
    if (byKey) {
      EXPECT_TRUE(sendKeys(*start.session, "\x03"));
    } else {
      interrupt(*start.session);
    }
    EXPECT_EQ(waitForExit(*start.session, kShort), killedBy(SIGINT));
  }
}

TEST(PtySessionTest, ExitCodesAndSignalsAreTold) {
  // 255 is the largest code an exit status can carry. A shell that kills itself with SIGTERM must
  // be told as signal 15, not as an exit with 143.
  const std::pair<const char*, ExitStatus> cases[] = {
      {"exit 0", exitedWith(0)},
      {"exit 3", exitedWith(3)},
      {"exit 255", exitedWith(255)},
      {"kill -TERM $$", killedBy(SIGTERM)},
  };
  for (const auto& [script, expected] : cases) {
    SCOPED_TRACE(script);
    BoardDir board;
    PtyStart start = startPty(shell(board, script));
    ASSERT_TRUE(start.session) << start.error;
    EXPECT_EQ(waitForExit(*start.session, kShort), expected);
  }
}

TEST(PtySessionTest, SeveralSessionsAreWaitedForTogether) {
  // Each writes far more than a pty holds, so each needs reading to the end.
  BoardDir boards[2];
  PtyStart starts[] = {
      startPty(shell(boards[0], "head -c 300000 /dev/zero | tr '\\0' a; echo; echo first; exit 3")),
      startPty(shell(boards[1], "head -c 300000 /dev/zero | tr '\\0' b; echo; echo second")),
  };
  ASSERT_TRUE(starts[0].session && starts[1].session) << starts[0].error << starts[1].error;
  PtySession* const sessions[] = {starts[0].session.get(), starts[1].session.get()};
  EXPECT_EQ(waitForExitAll(sessions, kProgramTimeout),
            (std::vector<ExitStatus>{exitedWith(3), exitedWith(0)}));
  EXPECT_EQ(rowText(snapshot(*sessions[0]), 24), "first");
  EXPECT_EQ(rowText(snapshot(*sessions[1]), 24), "second");
  // Every byte arrives: the b's, then "\r\n" and "second\r\n" (the terminal turns \n into \r\n).
  EXPECT_EQ(sessions[1]->output, std::string(300000, 'b') + "\r\nsecond\r\n");
}

TEST(PtySessionTest, WaitsEndAtTheirTimeoutAndTheChildIsKilled) {
  BoardDir board;
  PtyStart start = startPty(shell(board, "exec sleep 30"));
  ASSERT_TRUE(start.session) << start.error;
  // Copied because the session that holds it is destroyed before the check.
  const pid_t pid = start.session->pid;

  auto began = steady_clock::now();
  // The default ExitStatus is the timed-out one. The two waits take about 400 ms together, far
  // below both the 3 s bound and the 30 s sleep.
  EXPECT_EQ(waitForExit(*start.session, Milliseconds{200}), ExitStatus{});
  EXPECT_FALSE(waitForText(*start.session, "never", Milliseconds{200}));
  EXPECT_LT(steady_clock::now() - began, std::chrono::seconds(3));

  start.session.reset();
  // Signal 0 only asks whether the process exists. It would still succeed for a killed child that
  // nobody had reaped, so this checks the reaping as well.
  EXPECT_NE(kill(pid, 0), 0) << "the child outlived its session";
}

TEST(PtySessionTest, WaitForTextFailsAtOnceWhenTheProgramHasEnded) {
  BoardDir board;
  PtyStart start = startPty(shell(board, "echo something else"));
  ASSERT_TRUE(start.session) << start.error;
  const auto began = steady_clock::now();
  // The timeout is 20 s, so finishing within 5 s shows that the wait stopped at the program's end.
  const ::testing::AssertionResult found = waitForText(*start.session, "never", kProgramTimeout);
  EXPECT_FALSE(found);
  EXPECT_LT(steady_clock::now() - began, std::chrono::seconds(5));
  // The message carries the screen.
  EXPECT_NE(std::string(found.message()).find("  1 |something else"), std::string::npos)
      << found.message();
}

TEST(PtySessionTest, PumpAndWaitForOutputFollowTheProgram) {
  BoardDir board;
  PtyStart start =
      startPty(shell(board, "printf 'one'; read x; printf '\\033[?25l two'; read y; printf three"));
  ASSERT_TRUE(start.session) << start.error;
  PtySession& session = *start.session;
  ASSERT_TRUE(waitForText(session, "one", kShort));
  EXPECT_EQ(rowText(snapshot(session), 1), "one");
  EXPECT_TRUE(sendKeys(session, "\r"));
  EXPECT_TRUE(waitForOutput(session, "\x1b[?25l", kShort));  // a mode switch, not on the screen
  // The script is held at its second read, so "three" cannot have been written yet and the wait
  // must run out.
  EXPECT_FALSE(waitForOutput(session, "three", Milliseconds{200}));
  EXPECT_TRUE(sendKeys(session, "\r"));
  // Pumping ends with the program, long before the duration.
  const auto began = steady_clock::now();
  pump(session, kProgramTimeout);
  EXPECT_LT(steady_clock::now() - began, std::chrono::seconds(5));
  // The terminal echoes each typed return as a line break, which puts " two" on row 2 and "three"
  // on row 3 although the script prints no newlines.
  EXPECT_EQ(rowText(snapshot(session), 2), " two") << dump(snapshot(session));
  EXPECT_EQ(rowText(snapshot(session), 3), "three") << dump(snapshot(session));
}

TEST(PtySessionTest, RawModeIsSeenOnTheTerminal) {
  BoardDir board;
  // The last read keeps the program alive after stty, so the raw mode can be observed before the
  // program ends; the session's destructor then kills it.
  PtyStart start = startPty(shell(board, "echo cooked; read x; stty raw -echo; read y"));
  ASSERT_TRUE(start.session) << start.error;
  ASSERT_TRUE(waitForText(*start.session, "cooked", kShort));
  // Until the first read gets its line, the terminal is still in its default mode with ICANON and
  // ECHO on.
  EXPECT_FALSE(waitForRawMode(*start.session, Milliseconds{200}));
  EXPECT_TRUE(sendKeys(*start.session, "\r"));
  EXPECT_TRUE(waitForRawMode(*start.session, kShort));
}

TEST(PtySessionTest, TerminalDirectoryAndEnvironment) {
  BoardDir board;
  // The probe sits in the test's own environment while startPty runs. prepareExec copies only
  // chosen variables, so the child must print an empty value after "P=".
  setenv("E2E_HARNESS_PROBE", "leaked", 1);
  PtyStart start = startPty(
      shell(board,
            "[ -t 0 ] && [ -t 1 ] && [ -t 2 ] && echo tty; stty size; pwd; "
            "echo \"T=$TERM P=$E2E_HARNESS_PROBE\"; echo \"sid=$(ps -o sid= -p $$ | tr -d ' ')\""));
  unsetenv("E2E_HARNESS_PROBE");
  ASSERT_TRUE(start.session) << start.error;
  EXPECT_EQ(waitForExit(*start.session, kShort), exitedWith(0));
  const ScreenSnapshot snap = snapshot(*start.session);
  EXPECT_EQ(rowText(snap, 1), "tty") << dump(snap);
  // stty prints rows before columns.
  EXPECT_EQ(rowText(snap, 2), "25 80") << dump(snap);
  EXPECT_EQ(rowText(snap, 3), board.path.string()) << dump(snap);
  EXPECT_EQ(rowText(snap, 4), "T=xterm-256color P=") << dump(snap);
  // The child called setsid, so its session id is its own pid, and exec has not changed that.
  EXPECT_EQ(rowText(snap, 5), "sid=" + std::to_string(start.session->pid)) << dump(snap);
}

TEST(PtySessionTest, EarlierScreenStaysUntilOverwritten) {
  BoardDir board;
  // The earlier text goes to the emulator alone. The program moves to row 2, column 1 and
  // overwrites three of the six x's, leaving "newxxx".
  PtyStart start = startPty(shell(board, "printf '\\033[2;1Hnew'"), "old text\r\nxxxxxx");
  ASSERT_TRUE(start.session) << start.error;
  EXPECT_EQ(waitForExit(*start.session, kShort), exitedWith(0));
  const ScreenSnapshot snap = snapshot(*start.session);
  EXPECT_EQ(rowText(snap, 1), "old text");
  EXPECT_EQ(rowText(snap, 2), "newxxx");
}

TEST(PtySessionTest, ProgramThatCannotStartIsReported) {
  BoardDir board;
  // The fork itself works; execve fails in the child and its errno comes back through the error
  // pipe, so startPty returns a message naming the path and no session.
  PtyStart start = startPty({.program = board.path / "no-such-program", .directory = board.path});
  EXPECT_FALSE(start.session);
  EXPECT_NE(start.error.find("no-such-program"), std::string::npos) << start.error;
}

}  // namespace
}  // namespace e2e
