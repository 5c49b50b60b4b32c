// Keys and signals in a real terminal: Ctrl-C is the only key that breaks; Ctrl-\ and Ctrl-Z are
// keys like any other. Every signal that ends a program, a terminal that takes nothing, a file
// size limit and a memory limit leave the terminal as it was before the program started.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "tests/e2e/fault_board.h"
#include "tests/e2e/install_session.h"

namespace e2e {
namespace {

constexpr char kSettings[] = "SKORV.cfg";

// The terminal is cooked again, and, when the program sent any attribute, the last was a reset.
::testing::AssertionResult terminalLeftCooked(const Ended& end) {
  if (end.output.find("\x1b[") != std::string::npos) return terminalRestored(end);
  if (!end.modeRead) return ::testing::AssertionFailure() << "the terminal's mode cannot be read";
  if ((end.mode.c_lflag & ICANON) == 0 || (end.mode.c_lflag & ECHO) == 0) {
    return ::testing::AssertionFailure() << "ICANON or ECHO still off";
  }
  return ::testing::AssertionSuccess();
}

// Ctrl-\ and Ctrl-Z at install's menu redraw it and inside an answer are ignored; the program goes
// on to its normal end.
TEST(ControlKeys, AreKeysAtTheMenuAndInAnAnswer) {
  const struct {
    const char* where;
    const char* keys;
    const char* shown;  // on the screen once the keys are handled
    const char* finish;
  } cases[] = {
      {"Ctrl-\\ at the menu", "\x1c", "CHOOSE OPTION TO CHANGE", "A"},
      {"Ctrl-Z at the menu", "\x1a", "CHOOSE OPTION TO CHANGE", "A"},
      {"both inside a number answer",
       "21\x1c\x1a"
       "2",
       "INVOKED | 12", "\rA"},
      {"both inside a level answer", "9\x1c\x1a", "CASE SENSITIVE!!!", "q\rA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    BoardDir board;
    auto session = startInstall(board);
    ASSERT_TRUE(session);
    ASSERT_TRUE(sendKeys(*session, c.keys));
    ASSERT_TRUE(waitForText(*session, c.shown, kProgramTimeout));
    EXPECT_FALSE(session->ended) << describe(*session->ended);
    ASSERT_TRUE(sendKeys(*session, c.finish));
    ASSERT_TRUE(waitForText(*session, "YOU HAVE ABORTED INSTALL PROGRAM", kProgramTimeout));
    const Ended end = finish(*session);
    EXPECT_EQ(end.status, exitedWith(0));
    EXPECT_TRUE(terminalRestored(end));
  }
}

TEST(ControlKeys, DuringTheTitleChangeNothing) {
  const RewritingBoard b = rewritingBoard();
  BoardDir board;
  putBoard(board, b);
  PtyStart start = startPty({.program = builtProgram("skorv"), .directory = board.path});
  ASSERT_TRUE(start.session) << start.error;
  ASSERT_TRUE(waitForRawMode(*start.session, kProgramTimeout));
  ASSERT_TRUE(sendKeys(*start.session, "\x1c\x1a\x1c"));
  const Ended end = finish(*start.session);
  EXPECT_EQ(end.status, exitedWith(0)) << dump(end.screen);
  EXPECT_TRUE(screenContains(end.screen, "SKORV NOW COMPLETE"));
  EXPECT_TRUE(userFileReplaced(board, b));
  EXPECT_TRUE(terminalRestored(end));
}

struct EndingSignal {
  const char* name;
  int signal;
};

void PrintTo(const EndingSignal& s, std::ostream* os) {
  *os << s.name;
}

const EndingSignal kEndingSignals[] = {
    {"HUP", SIGHUP},   {"QUIT", SIGQUIT}, {"TERM", SIGTERM}, {"PIPE", SIGPIPE},
    {"USR1", SIGUSR1}, {"USR2", SIGUSR2}, {"ALRM", SIGALRM}, {"VTALRM", SIGVTALRM},
    {"PROF", SIGPROF}, {"XCPU", SIGXCPU},
};

class SignalAtTheMenu : public ::testing::TestWithParam<EndingSignal> {};

// Sent from outside while install waits for a key: the terminal restored, 128 plus the signal,
// the file untouched.
TEST_P(SignalAtTheMenu, EndsWithTheTerminalRestored) {
  const EndingSignal s = GetParam();
  const std::string before = configBytes(rewritingConfig());
  BoardDir board;
  writeFile(board, kSettings, before);
  auto session = startInstall(board);
  ASSERT_TRUE(session);
  ASSERT_EQ(kill(session->pid, s.signal), 0);
  const Ended end = finish(*session);
  EXPECT_EQ(end.status, exitedWith(128 + s.signal));
  EXPECT_TRUE(terminalRestored(end));
  EXPECT_EQ(readFile(board, kSettings), before);
  EXPECT_EQ(entries(board), std::vector<std::string>{kSettings});
}

INSTANTIATE_TEST_SUITE_P(EachSignal, SignalAtTheMenu, ::testing::ValuesIn(kEndingSignals));

// A terminal that stopped taking output (an ssh session that no longer flows): SIGTERM still ends
// the program at once, its mode restored, the reset given up.
TEST(SignalAtTheMenu, EndsAtOnceWhenTheTerminalTakesNothing) {
  BoardDir board;
  auto session = startInstall(board);
  ASSERT_TRUE(session);
  const int slave = open(ptsname(session->master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  ASSERT_EQ(tcflow(slave, TCOOFF), 0);
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(session->pid, SIGTERM), 0);
  // Ended (a zombie, not reaped while its last output cannot flow), or still there after 1.5 s.
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() - sent < std::chrono::milliseconds(1500)) {
    std::ifstream stat("/proc/" + std::to_string(session->pid) + "/stat");
    std::string pid, name, state;
    stat >> pid >> name >> state;
    ended = state == "Z" || state.empty();
    if (!ended) usleep(10'000);
  }
  EXPECT_TRUE(ended) << "still running 1.5 s after SIGTERM";
  tcflow(slave, TCOON);
  termios mode{};
  ASSERT_EQ(tcgetattr(slave, &mode), 0);
  EXPECT_TRUE((mode.c_lflag & ICANON) && (mode.c_lflag & ECHO));
  close(slave);
  EXPECT_EQ(waitForExit(*session, kProgramTimeout), exitedWith(128 + SIGTERM));
}

// A file size limit set by the caller (SIGXFSZ not ignored by it) is a full disk for skorv: 101
// and its line, the user file as it was.
TEST(Limits, AFileSizeLimitIsAFullDisk) {
  const RewritingBoard b = rewritingBoard();
  BoardDir board;
  putBoard(board, b);
  const Ended end = runToEnd({.program = "/usr/bin/prlimit",
                              .arguments = {"--fsize=100", builtProgram("skorv").string()},
                              .directory = board.path});
  EXPECT_EQ(end.status, exitedWith(101)) << dump(end.screen);
  EXPECT_GT(runtimeErrorRow(end.screen, 101), 0) << dump(end.screen);
  EXPECT_TRUE(holds(board, kUserFile, b.users));
  EXPECT_TRUE(holds(board, kBackup, b.oldBackup));
  EXPECT_TRUE(terminalRestored(end));
}

// The program under an address space limit of `kib` KiB, to its end; install is left with A.
Ended runUnderMemoryLimit(const char* program, const BoardDir& board, long kib) {
  PtyStart start =
      startPty({.program = "/usr/bin/prlimit",
                .arguments = {"--as=" + std::to_string(kib * 1024), builtProgram(program).string()},
                .directory = board.path});
  if (!start.session) {
    ADD_FAILURE() << start.error;
    return {};
  }
  PtySession& session = *start.session;
  if (std::string(program) == "install") {
    for (int turn = 0; turn < 500 && !session.ended; ++turn) {
      pump(session, Milliseconds(10));
      if (screenContains(snapshot(session), "CHOOSE OPTION TO CHANGE")) {
        EXPECT_TRUE(sendKeys(session, "A"));
        break;
      }
    }
  }
  return finish(session);
}

// Lowered until the program no longer completes: the limit it fails at ends it with the line of a
// failed allocation (or of an abort, where a library gives up), the terminal restored and the
// user file whole. Found by halving the range between a limit that works and one that does not.
TEST(Limits, TooLittleMemoryEndsWithALineAndTheTerminalRestored) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer cannot run under an address space limit";
#endif
  for (const char* program : {"skorv", "install"}) {
    SCOPED_TRACE(program);
    const RewritingBoard b = rewritingBoard();
    long works = 64 * 1024;  // KiB
    long fails = 1024;
    Ended failed;
    while (works - fails > 64) {
      const long middle = (works + fails) / 2;
      BoardDir board;
      putBoard(board, b);
      Ended end = runUnderMemoryLimit(program, board, middle);
      if (end.status == exitedWith(0)) {
        works = middle;
        continue;
      }
      fails = middle;
      // The program itself ran and failed (not the loader before it): the line and its code.
      if (end.status == exitedWith(127)) continue;
      EXPECT_TRUE(end.status == exitedWith(8) || end.status == exitedWith(134))
          << middle << " KiB: " << describe(end.status) << "\n"
          << dump(end.screen);
      const bool lineShown =
          end.status == exitedWith(8)
              ? screenContains(end.screen, "Runtime error 008 at allocate memory.")
              : screenContains(end.screen, "Internal error: the program stopped.");
      EXPECT_TRUE(lineShown) << middle << " KiB\n" << dump(end.screen);
      EXPECT_TRUE(terminalLeftCooked(end)) << middle << " KiB";
      EXPECT_TRUE(holds(board, kUserFile, b.users) || holds(board, kUserFile, b.newUsers));
      failed = end;
    }
    EXPECT_NE(failed.status, ExitStatus{}) << "no limit made " << program << " itself fail";
  }
}

}  // namespace
}  // namespace e2e
