// A board other programs share while the real skorv runs: another run (one the board's lock did
// not keep out) puts its own file under a name the run made, and a board node holds USER.CTL open
// through the run. The run acts only on its own files; USER.CTL stays whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/fault_board.h"
#include "tests/e2e/skorv_run.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr char kForeign[] = "another run's file";
constexpr char kUserFileHeld[] =
    "USER.CTL is open in another program (a board node?): nothing was replaced";

// The board's entries but the given one, as names.
std::vector<std::string> namesBut(const BoardDir& board, const std::string& left) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(board.path)) {
    if (entry.path().filename() != left) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// While the run stands still in its title, another run puts its own file under the run's
// temporary user file or new violation report: the run stops with the line and 74, renames
// nothing, and leaves the other file under its name.
TEST(SkorvOnASharedBoard, ATemporaryReplacedWhileTheRunStandsStillIsNotPutInPlace) {
  const RewritingBoard b = rewritingBoard();
  for (const std::string name : {kTemporary, "$$SKORV!.RPT"}) {
    SCOPED_TRACE(name);
    BoardDir board;
    putBoard(board, b);
    auto run = skorvPastStartUp(board);
    ASSERT_TRUE(run);
    ASSERT_EQ(kill(run->pid, SIGSTOP), 0);
    std::ofstream(board.path / "OTHER.TMP", std::ios::binary) << kForeign;
    fs::rename(board.path / "OTHER.TMP", board.path / name);
    ASSERT_EQ(kill(run->pid, SIGCONT), 0);
    EXPECT_EQ(waitForExit(*run, kProgramTimeout), exitedWith(74));
    EXPECT_TRUE(screenContains(
        snapshot(*run), name + " is no longer the file this run wrote: nothing was replaced"))
        << dump(snapshot(*run));
    EXPECT_TRUE(holds(board, kUserFile, b.users));
    EXPECT_TRUE(holds(board, kBackup, b.oldBackup));
    EXPECT_TRUE(holds(board, name, kForeign));
    EXPECT_EQ(namesBut(board, name), (std::vector<std::string>{kConfigFile, kUserFile, kBackup}));
  }
}

// A board node that holds USER.CTL open through the run (a door, a node in an emulator) could
// write a record after any check: nothing is replaced, with the line and 79. One that closed it
// before the swap is no node at work there: the run completes.
TEST(SkorvOnASharedBoard, AUserFileHeldOpenByANodeIsNotSwapped) {
  const RewritingBoard b = rewritingBoard();
  for (const bool closedBeforeTheSwap : {false, true}) {
    SCOPED_TRACE(closedBeforeTheSwap ? "closed before the swap" : "held through the run");
    BoardDir board;
    putBoard(board, b);
    int node = open((board.path / kUserFile).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(node, 0);
    auto run = skorvPastStartUp(board);
    ASSERT_TRUE(run);
    if (closedBeforeTheSwap) {
      ASSERT_EQ(kill(run->pid, SIGSTOP), 0);
      close(node);
      node = -1;
      ASSERT_EQ(kill(run->pid, SIGCONT), 0);
    }
    const ExitStatus status = waitForExit(*run, kProgramTimeout);
    if (node >= 0) close(node);
    if (closedBeforeTheSwap) {
      EXPECT_EQ(status, exitedWith(0));
      EXPECT_TRUE(userFileReplaced(board, b));
      continue;
    }
    EXPECT_EQ(status, exitedWith(79));
    EXPECT_TRUE(screenContains(snapshot(*run), kUserFileHeld)) << dump(snapshot(*run));
    EXPECT_TRUE(holds(board, kUserFile, b.users));
    EXPECT_TRUE(holds(board, kBackup, b.oldBackup));
    EXPECT_EQ(namesBut(board, ""), (std::vector<std::string>{kConfigFile, kUserFile, kBackup}));
  }
}

}  // namespace
}  // namespace e2e
