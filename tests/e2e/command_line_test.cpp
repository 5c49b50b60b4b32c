// Either program given an argument: the usage or the version, its exit code, and not a file of
// the board touched (bytes, times and names as they were, nothing made).
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/fault_board.h"
#include "tests/support/harness/no_terminal.h"

namespace e2e {
namespace {

TEST(CommandLine, AnyArgumentIsAnsweredAndTouchesNothing) {
  const struct {
    const char* program;
    std::vector<std::string> arguments;
    int exitCode;
    const char* out;  // expected in standard output ("" for none)
    const char* err;  // expected in standard error ("" for none)
  } cases[] = {
      {"skorv", {"--help"}, 0, "Usage: skorv [--preview DIR]\n", ""},
      {"skorv", {"-h"}, 0, "See 'man skorv'", ""},
      {"skorv", {"--version"}, 0, "skorv 1.0.0\n", ""},
      {"skorv",
       {"-x"},
       64,
       "",
       "skorv: unexpected argument '-x'\n\nUsage: skorv [--preview DIR]\n"},
      {"skorv", {"USER.CTL"}, 64, "", "Run it in the board's main directory."},
      {"skorv", {"--preview", "a", "b"}, 64, "", "skorv: unexpected argument 'b'\n"},
      {"install", {"--preview", "a"}, 64, "", "skorv-install: unexpected argument '--preview'\n"},
      {"skorv", {"--help", "--version"}, 64, "", "skorv: unexpected argument '--version'\n"},
      {"skorv", {"-x", "--help"}, 64, "", "skorv: unexpected argument '-x'\n"},
      {"install", {"--help"}, 0, "Usage: skorv-install\n", ""},
      {"install", {"--version"}, 0, "skorv-install 1.0.0\n", ""},
      {"install", {"E"}, 64, "", "skorv-install: unexpected argument 'E'\n"},
      {"install", {"-h", "E"}, 64, "", "See 'man skorv-install'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.arguments.front());
    BoardDir board;
    putBoard(board, rewritingBoard());
    const auto before = directoryState(board.path);
    const NoTerminalRun run = runWithoutTerminal(
        {.program = builtProgram(c.program), .arguments = c.arguments, .directory = board.path},
        "E", kProgramTimeout);
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.status, exitedWith(c.exitCode));
    if (*c.out) {
      EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    } else {
      EXPECT_EQ(run.out, "");
    }
    if (*c.err) {
      EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(directoryState(board.path), before);
  }
}

// An empty answer at a level question keeps the level and brings the menu back at once: the keys
// after it are menu keys. The file written is the one loaded with only option 8 switched on.
TEST(LevelAnswers, AnEmptyAnswerKeepsTheStoredLevel) {
  ConfigFields fields = rewritingConfig();
  fields.createBulletin = 0;
  fields.exemptLevel = 'C';
  BoardDir board;
  writeFile(board, "SKORV.cfg", configBytes(fields));
  // 6, 7, 8 (switched on, asking for the SKORV level) and 9, each answered with Enter alone.
  const NoTerminalRun run =
      runWithoutTerminal({.program = builtProgram("install"), .directory = board.path},
                         "6\r7\r8\r9\rE", kProgramTimeout);
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.status, exitedWith(0)) << run.out;
  fields.createBulletin = 1;
  EXPECT_EQ(readFile(board, "SKORV.cfg"), configBytes(fields));
}

}  // namespace
}  // namespace e2e
