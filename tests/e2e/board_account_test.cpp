// A run started by root does no more than the accounts that can write the board directory could:
// on another account's board it acts as that account, a symbolic link made by another account is
// not followed, a board name is never opened before it is known to be a regular file, and a
// failure to open the settings is named for what it is. Each row runs the real program as root
// and checks what it left: the files outside the board, the user data, the owners, the exit code
// and the line on the screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/e2e/fault_board.h"
#include "tests/e2e/skorv_run.h"
#include "tests/support/harness/no_terminal.h"
#include "tests/support/table_cases.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The board's account and group: known to no passwd file, as an account may well be on a host.
constexpr uid_t kBoardOwner = 4242;
constexpr gid_t kBoardGroup = 4243;
constexpr char kRootsFile[] = "ROOTONLY";
constexpr char kRootsBytes[] = "a file of root's, outside the board\n";

// Root's file outside the board, which no board account may write.
struct Outside {
  BoardDir dir;
  fs::path file = dir.path / kRootsFile;
  Outside() {
    writeFile(dir, kRootsFile, kRootsBytes);
    fs::permissions(file, fs::perms(0644));
  }
};

// A symbolic link in the board made by the board's account.
void accountLink(const BoardDir& board, const fs::path& target, const char* name) {
  fs::create_symlink(target, board.path / name);
  EXPECT_EQ(lchown((board.path / name).c_str(), kBoardOwner, kBoardGroup), 0);
}

// The board and every file in it given to the account.
void giveToAccount(const BoardDir& board) {
  for (const std::string& name : entries(board)) {
    ASSERT_EQ(lchown((board.path / name).c_str(), kBoardOwner, kBoardGroup), 0) << name;
  }
  ASSERT_EQ(chown(board.path.c_str(), kBoardOwner, kBoardGroup), 0);
}

::testing::AssertionResult everyFileTheAccounts(const BoardDir& board) {
  for (const std::string& name : entries(board)) {
    struct stat status {};
    if (lstat((board.path / name).c_str(), &status) != 0 || status.st_uid != kBoardOwner ||
        status.st_gid != kBoardGroup) {
      return ::testing::AssertionFailure()
             << name << " belongs to " << status.st_uid << ":" << status.st_gid;
    }
  }
  return ::testing::AssertionSuccess();
}

struct AccountCase : test_support::NamedCase {
  bool accountsBoard;  // the board belongs to the account (else to root, writable by all)
  void (*prepare)(const BoardDir& board, const Outside& outside);
  int exitCode;
  const char* line;
  bool replaced;  // the run replaced USER.CTL (else the user data is as it was)
};

const AccountCase kAccountCases[] = {
    {"RootOnTheAccountsBoardLeavesItTheAccounts", true, [](const BoardDir&, const Outside&) {}, 0,
     "SKORV NOW COMPLETE", true},
    {"AReportLinkedToRootsFileOnTheAccountsBoard", true,
     [](const BoardDir& b, const Outside& o) { accountLink(b, o.file, "SKORV.RPT"); }, 1,
     "ERROR OPEN REPORT FILE PLEASE CK AVAILABLE DISK SPACE", false},
    {"ABulletinLinkedToRootsFileOnTheAccountsBoard", true,
     [](const BoardDir& b, const Outside& o) { accountLink(b, o.file, "SKORV.bbs"); }, 5,
     "Runtime error 005 at create SKORV.bbs.", false},
    {"AnotherAccountsLinkInRootsSharedBoard", false,
     [](const BoardDir& b, const Outside& o) { accountLink(b, o.file, "SKORVOFF.RPT"); }, 1,
     "ERROR OPEN REPORT FILE # 2 PLEASE CK AVAILABLE DISK SPACE", false},
};

TABLE_TEST(RootRun, DoesNoMoreThanTheBoardsAccountsCould, kAccountCases) {
  if (geteuid() != 0) GTEST_SKIP() << "a run by root needs root";
  const AccountCase& c = GetParam();
  const RewritingBoard b = rewritingBoard();
  const Outside outside;
  BoardDir board;
  putBoard(board, b);
  if (c.accountsBoard) {
    giveToAccount(board);
  } else {
    fs::permissions(board.path, fs::perms(01777));
  }
  c.prepare(board, outside);

  const FinishedRun run = runSkorvIn(board);
  EXPECT_EQ(run.status, exitedWith(c.exitCode)) << dump(run.screen);
  EXPECT_TRUE(screenContains(run.screen, c.line)) << dump(run.screen);
  EXPECT_EQ(readFile(outside.dir, kRootsFile), kRootsBytes);
  if (c.replaced) {
    EXPECT_TRUE(userFileReplaced(board, b));
  } else {
    EXPECT_TRUE(holds(board, kUserFile, b.users));
  }
  if (c.accountsBoard) {
    EXPECT_TRUE(everyFileTheAccounts(board));
  }
}

// Root's nightly run and install's E on the account's board, then the account's own run (as the
// packaged service runs it): the account finds every file its own and its run goes through.
TEST(RootRun, LeavesTheAccountsOwnRunsGoingOn) {
  if (geteuid() != 0) GTEST_SKIP() << "a run by root needs root";
  const RewritingBoard b = rewritingBoard();
  BoardDir board;
  putBoard(board, b);
  giveToAccount(board);
  const FinishedRun rootRun = runSkorvIn(board);
  EXPECT_EQ(rootRun.status, exitedWith(0)) << dump(rootRun.screen);
  const NoTerminalRun install = runWithoutTerminal(
      {.program = builtProgram("install"), .directory = board.path}, "E", kProgramTimeout);
  EXPECT_EQ(install.status, exitedWith(0));
  EXPECT_TRUE(everyFileTheAccounts(board));

  PtyStart start = startPty({.program = "/usr/bin/setpriv",
                             .arguments = {"--reuid=" + std::to_string(kBoardOwner),
                                           "--regid=" + std::to_string(kBoardGroup),
                                           "--clear-groups", "--", builtProgram("skorv").string()},
                             .directory = board.path});
  ASSERT_TRUE(start.session) << start.error;
  const Ended own = finish(*start.session);
  EXPECT_EQ(own.status, exitedWith(0)) << dump(own.screen);
  EXPECT_TRUE(screenContains(own.screen, "SKORV NOW COMPLETE")) << dump(own.screen);
  EXPECT_TRUE(everyFileTheAccounts(board));
}

// SKORV.CFG a link to a FIFO that only root may open: on the account's board and on root's own,
// the FIFO is never opened (an open alone can act on a device: raise a modem's lines).
TEST(RootRun, NeverOpensANameThatIsNotARegularFile) {
  if (geteuid() != 0) GTEST_SKIP() << "a run by root needs root";
  for (const bool accountsBoard : {true, false}) {
    SCOPED_TRACE(accountsBoard ? "the account's board" : "root's board");
    const Outside outside;
    const fs::path fifo = outside.dir.path / "MODEM";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);
    BoardDir board;
    writeFile(board, kUserFile, rewritingBoard().users);
    if (accountsBoard) giveToAccount(board);
    accountsBoard ? accountLink(board, fifo, kConfigFile)
                  : fs::create_symlink(fifo, board.path / kConfigFile);

    const FinishedRun run = runSkorvIn(board);
    EXPECT_EQ(run.status, exitedWith(1)) << dump(run.screen);
    EXPECT_TRUE(screenContains(run.screen, "Please run INSTALL first")) << dump(run.screen);
    char events[4096];
    EXPECT_LT(read(watch, events, sizeof events), 0) << "the FIFO was opened";
    close(watch);
  }
}

// With too few descriptors to open the settings, the run says so with the DOS error, never that
// setup is missing: the settings are fine.
TEST(RootRun, TooFewDescriptorsAreNotAMissingSetup) {
  const RewritingBoard b = rewritingBoard();
  int stopsWith4 = 0;
  for (int limit = 3; limit <= 12; ++limit) {
    SCOPED_TRACE("descriptor limit " + std::to_string(limit));
    BoardDir board;
    putBoard(board, b);
    PtyStart start = startPty(
        {.program = "/usr/bin/prlimit",
         .arguments = {"--nofile=" + std::to_string(limit), builtProgram("skorv").string()},
         .directory = board.path});
    ASSERT_TRUE(start.session) << start.error;
    const Ended end = finish(*start.session);
    EXPECT_FALSE(screenContains(end.screen, "Please run INSTALL first")) << dump(end.screen);
    if (screenContains(end.screen, "Runtime error 004 at open SKORV.CFG.")) {
      EXPECT_EQ(end.status, exitedWith(4));
      ++stopsWith4;
    }
    EXPECT_TRUE(holds(board, kUserFile, b.users) || userFileReplaced(board, b));
  }
  EXPECT_GT(stopsWith4, 0) << "no limit met the opening of the settings";
}

}  // namespace
}  // namespace e2e
