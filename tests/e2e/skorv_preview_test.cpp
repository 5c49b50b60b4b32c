// skorv --preview DIR: the night as a real run makes it, every file it would write in DIR, the
// board left exactly as it was; the same checks and stops as the real run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/fault_board.h"
#include "tests/e2e/skorv_run.h"
#include "tests/support/harness/created_names.h"
#include "tests/support/harness/no_terminal.h"
#include "tests/support/table_cases.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kNightsFiles = {"USER.CTL", "SKORV.RPT", "SKORVOFF.RPT", "SKORV.bbs",
                                               "SKORV.cbs"};

Ended previewIn(const BoardDir& board, const std::string& directory) {
  return runToEnd({.program = builtProgram("skorv"),
                   .arguments = {"--preview", directory},
                   .directory = board.path});
}

// A preview leaves the board as it was and writes in DIR the very files a real run leaves.
TEST(SkorvPreview, WritesTheNightsFilesElsewhereAndChangesNothing) {
  const RewritingBoard b = rewritingBoard();
  BoardDir board;
  putBoard(board, b);
  BoardDir preview;
  const auto before = directoryState(board.path);
  const CreatedNames created(board.path);

  const Ended run = previewIn(board, preview.path.string());
  EXPECT_EQ(run.status, exitedWith(0)) << dump(run.screen);
  EXPECT_TRUE(screenContains(run.screen, "SKORV NOW COMPLETE")) << dump(run.screen);
  EXPECT_EQ(directoryState(board.path), before);
  // Not even for a while: no lock file, no temporary.
  EXPECT_EQ(created.taken(), std::vector<std::string>{});
  EXPECT_EQ(entries(preview), (std::vector<std::string>{"SKORV.RPT", "SKORV.bbs", "SKORV.cbs",
                                                        "SKORVOFF.RPT", "USER.CTL"}));

  BoardDir real;
  putBoard(real, b);
  const FinishedRun night = runSkorvIn(real);
  ASSERT_EQ(night.status, exitedWith(0)) << dump(night.screen);
  EXPECT_TRUE(holds(preview, kUserFile, b.newUsers));
  for (const std::string& name : kNightsFiles) {
    EXPECT_EQ(readFile(preview, name), readFile(real, name)) << name;
  }
}

struct PreviewStop : test_support::NamedCase {
  void (*prepare)(const BoardDir& board);
  bool intoTheBoard;      // DIR is the board directory itself
  const char* directory;  // DIR when not the board's; nullptr: the test's empty directory
  int exitCode;
  const char* line;
};

const PreviewStop kPreviewStops[] = {
    {"AReportTheRealRunCouldNotReplace",
     [](const BoardDir& board) {
       writeFile(board, "SKORV.RPT", "last night's report");
       makeReadOnly(board, "SKORV.RPT");
     },
     false, nullptr, 1, "ERROR OPEN REPORT FILE PLEASE CK AVAILABLE DISK SPACE"},
    {"ABoardHeldByAnotherRun",
     [](const BoardDir& board) { writeFile(board, "SKORV.LCK", "names no run\n"); }, false, nullptr,
     75, "Another run of SKORV or INSTALL holds this directory: nothing was done"},
    {"TheBoardDirectoryItself", [](const BoardDir&) {}, true, nullptr, 64,
     " is not a directory other than the board's: nothing was done"},
    {"NoSuchDirectory", [](const BoardDir&) {}, false, "/nonexistent/preview", 64,
     "The preview directory /nonexistent/preview is not a directory other than the board's"},
};

TABLE_TEST(SkorvPreview, StopsAsTheRealRunWouldAndWritesNothing, kPreviewStops) {
  const PreviewStop& c = GetParam();
  const RewritingBoard b = rewritingBoard();
  BoardDir board;
  putBoard(board, b);
  c.prepare(board);
  BoardDir preview;
  const auto before = directoryState(board.path);
  const std::string directory = c.intoTheBoard ? board.path.string()
                                : c.directory  ? std::string(c.directory)
                                               : preview.path.string();

  const Ended run = previewIn(board, directory);
  EXPECT_EQ(run.status, exitedWith(c.exitCode)) << dump(run.screen);
  EXPECT_TRUE(screenShows(run.screen, c.line)) << dump(run.screen);
  EXPECT_EQ(directoryState(board.path), before);
  EXPECT_TRUE(entries(preview).empty());
}

// The option wants its directory: without it the program runs nothing.
TEST(SkorvPreview, WithoutItsDirectoryIsAnUnexpectedArgument) {
  BoardDir board;
  putBoard(board, rewritingBoard());
  const auto before = directoryState(board.path);
  const NoTerminalRun run = runWithoutTerminal(
      {.program = builtProgram("skorv"), .arguments = {"--preview"}, .directory = board.path},
      std::nullopt, kProgramTimeout);
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.status, exitedWith(64));
  EXPECT_NE(run.err.find("skorv: --preview needs the directory to write in"), std::string::npos)
      << run.err;
  EXPECT_EQ(directoryState(board.path), before);
}

}  // namespace
}  // namespace e2e
