// The no-terminal runner with /bin/sh as the program: separate streams, input bytes, no
// controlling terminal, exits, timeouts, large output, the file size limit.
#include "tests/support/harness/no_terminal.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

#include "tests/support/harness/board_dir.h"

namespace e2e {
namespace {

constexpr Milliseconds kShort{5000};

// The script's relative paths resolve inside the board's directory, so files it writes land there.
ChildOptions shell(const BoardDir& board, const std::string& script) {
  return {.program = "/bin/sh", .arguments = {"-c", script}, .directory = board.path};
}

TEST(NoTerminalTest, StreamsAndExitCodeApart) {
  BoardDir board;
  const NoTerminalRun run =
      runWithoutTerminal(shell(board, "echo out; echo err >&2; exit 4"), std::nullopt, kShort);
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.status, exitedWith(4));
  EXPECT_EQ(run.out, "out\n");
  EXPECT_EQ(run.err, "err\n");
}

TEST(NoTerminalTest, InputIsTheGivenBytesOrNothing) {
  // The length is given because a plain C string would end at the NUL after "abc". With no
  // terminal in between, "\r\n" and 0xff must come back untranslated.
  const std::string bytes("abc\0\r\n\xff", 7);
  // An empty string and nullopt take different routes to standard input, but cat must see an
  // immediate end of input from both.
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {bytes, bytes},
      {std::string(), ""},
      {std::nullopt, ""},
  };
  for (const auto& [input, expected] : cases) {
    BoardDir board;
    const NoTerminalRun run = runWithoutTerminal(shell(board, "cat"), input, kShort);
    EXPECT_EQ(run.status, exitedWith(0));
    EXPECT_EQ(run.out, expected);
  }
}

TEST(NoTerminalTest, ThereIsNoControllingTerminal) {
  BoardDir board;
  // Opening /dev/tty fails in a process without a controlling terminal. The subshell confines that
  // failure, since a failed redirection on exec would end the whole shell. A session id equal to
  // $$ shows that the shell leads its own session; tr strips the padding ps adds.
  const NoTerminalRun run = runWithoutTerminal(
      shell(board,
            "if (exec 3</dev/tty) 2>/dev/null; then echo tty; else echo none; fi; pwd; "
            "[ \"$(ps -o sid= -p $$ | tr -d ' ')\" = $$ ] && echo leader"),
      std::nullopt, kShort);
  EXPECT_EQ(run.out, "none\n" + board.path.string() + "\nleader\n");
}

TEST(NoTerminalTest, LargeOutputOnBothStreams) {
  BoardDir board;
  // Both amounts exceed the 65536 bytes a Linux pipe holds by default, so a runner that read a
  // pipe only after the exit, or one stream after the other, could block here.
  const NoTerminalRun run = runWithoutTerminal(
      shell(board, "head -c 300000 /dev/zero; head -c 200000 /dev/zero >&2"), std::nullopt, kShort);
  EXPECT_EQ(run.status, exitedWith(0));
  EXPECT_EQ(run.out.size(), 300000U);
  EXPECT_EQ(run.err.size(), 200000U);
}

TEST(NoTerminalTest, TimeoutKillsTheProgram) {
  BoardDir board;
  const auto began = std::chrono::steady_clock::now();
  // With exec, sleep takes over the shell's pid, so killing that pid leaves no sleep behind
  // holding the output open.
  const NoTerminalRun run = runWithoutTerminal(shell(board, "echo started; exec sleep 30"),
                                               std::nullopt, Milliseconds{300});
  // A default ExitStatus has kind kTimedOut and value 0.
  EXPECT_EQ(run.status, ExitStatus{});
  EXPECT_EQ(run.out, "started\n");
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(3));
}

TEST(NoTerminalTest, FileSizeLimitFailsWritesLikeAFullDisk) {
  BoardDir board;
  // The file takes the first 4 of the 10 bytes and the write of the rest fails, so printf returns
  // 1. The echo then succeeds, which makes the shell itself exit with 0.
  ChildOptions options = shell(board, "printf 0123456789 > f; echo rc=$?");
  options.fileSizeLimitBytes = 4;
  const NoTerminalRun run = runWithoutTerminal(options, std::nullopt, kShort);
  EXPECT_EQ(run.status, exitedWith(0));  // not killed by SIGXFSZ
  EXPECT_EQ(run.out, "rc=1\n");
  EXPECT_EQ(readFile(board, "f"), "0123");
}

TEST(NoTerminalTest, ProgramThatCannotStartIsReported) {
  BoardDir board;
  const NoTerminalRun run = runWithoutTerminal(
      {.program = board.path / "no-such-program", .directory = board.path}, std::nullopt, kShort);
  EXPECT_NE(run.error.find("no-such-program"), std::string::npos) << run.error;
  // execPrepared leaves with 127 when the exec fails.
  EXPECT_EQ(run.status, exitedWith(127));
}

}  // namespace
}  // namespace e2e
