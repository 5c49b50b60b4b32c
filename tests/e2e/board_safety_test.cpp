// What a multi-user host does to a board directory that a single-tasking one never did: closed
// output descriptors, a second run, links and second spellings in the place of board files, a
// board node writing the user file during the run, another account's files. Each row runs the real
// program in a board directory and checks that the user data is whole, that nothing outside the
// board changed, and the exit code and the line on the screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/e2e/fault_board.h"
#include "tests/e2e/skorv_run.h"
#include "tests/support/harness/no_terminal.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr char kOutsideFile[] = "PRECIOUS";
constexpr char kOutsideBytes[] = "a file of another account, outside the board";
constexpr char kBusy[] = "Another run of SKORV or INSTALL holds this directory: nothing was done";
constexpr char kChanged[] = "USER.CTL changed during the run: nothing was replaced";

// What the user data must be after the run.
enum class UserData {
  kAsItWas,   // USER.CTL the old file, USER.OLX the earlier backup
  kReplaced,  // the new USER.CTL, USER.OLX the old file, no temporary file
};

struct Situation {
  const char* what;
  void (*prepare)(const BoardDir& board, const fs::path& outside);
  int exitCode;
  const char* line;  // shown on the screen
  UserData userData;
  bool touchesNothing;  // every file of the board as it was, no file made
};

void PrintTo(const Situation& s, std::ostream* os) {
  *os << s.what;
}

void link(const BoardDir& board, const fs::path& target, const char* name) {
  fs::create_symlink(target, board.path / name);
}
void hardLink(const BoardDir& board, const char* target, const char* name) {
  fs::create_hard_link(board.path / target, board.path / name);
}

const Situation kSituations[] = {
    {"$$USER!.CTL left as a symbolic link to USER.CTL",
     [](const BoardDir& b, const fs::path&) { link(b, "USER.CTL", kTemporary); }, 0,
     "SKORV NOW COMPLETE", UserData::kReplaced, false},
    {"$$USER!.CTL left as a hard link to USER.CTL",
     [](const BoardDir& b, const fs::path&) { hardLink(b, kUserFile, kTemporary); }, 0,
     "SKORV NOW COMPLETE", UserData::kReplaced, false},
    {"$$USER!.CTL left as a symbolic link outside the board",
     [](const BoardDir& b, const fs::path& outside) {
       link(b, outside / kOutsideFile, kTemporary);
     },
     0, "SKORV NOW COMPLETE", UserData::kReplaced, false},
    {"SKORV.RPT a symbolic link to USER.CTL",
     [](const BoardDir& b, const fs::path&) { link(b, "USER.CTL", "SKORV.RPT"); }, 1,
     "ERROR OPEN REPORT FILE PLEASE CK AVAILABLE DISK SPACE", UserData::kAsItWas, true},
    {"SKORV.RPT a hard link to USER.CTL",
     [](const BoardDir& b, const fs::path&) { hardLink(b, kUserFile, "SKORV.RPT"); }, 1,
     "ERROR OPEN REPORT FILE PLEASE CK AVAILABLE DISK SPACE", UserData::kAsItWas, true},
    {"SKORVOFF.RPT a hard link to SKORV.CFG",
     [](const BoardDir& b, const fs::path&) { hardLink(b, kConfigFile, "SKORVOFF.RPT"); }, 1,
     "ERROR OPEN REPORT FILE # 2 PLEASE CK AVAILABLE DISK SPACE", UserData::kAsItWas, true},
    {"SKORV.bbs a symbolic link to USER.CTL",
     [](const BoardDir& b, const fs::path&) { link(b, "USER.CTL", "SKORV.bbs"); }, 5,
     "Runtime error 005 at create SKORV.bbs.", UserData::kAsItWas, true},
    {"SKORV.cbs a hard link to USER.OLX",
     [](const BoardDir& b, const fs::path&) { hardLink(b, kBackup, "SKORV.cbs"); }, 5,
     "Runtime error 005 at create SKORV.cbs.", UserData::kAsItWas, true},
    {"a stale user.ctl beside USER.CTL",
     [](const BoardDir& b, const fs::path&) { writeFile(b, "user.ctl", "stale"); }, 77,
     "Several files answer to USER.CTL (USER.CTL, user.ctl): nothing was done", UserData::kAsItWas,
     true},
    {"SKORV.CFG and SKORV.cfg both",
     [](const BoardDir& b, const fs::path&) { writeFile(b, "SKORV.cfg", "another"); }, 77,
     "Several files answer to SKORV.CFG (SKORV.CFG, SKORV.cfg): nothing was done",
     UserData::kAsItWas, true},
    {"USER.OLX and user.olx both",
     [](const BoardDir& b, const fs::path&) { writeFile(b, "user.olx", "older"); }, 77,
     "Several files answer to USER.OLX (USER.OLX, user.olx): nothing was done", UserData::kAsItWas,
     true},
    {"USER.CTL a symbolic link to the real file on another disk",
     [](const BoardDir& b, const fs::path& outside) {
       fs::rename(b.path / kUserFile, outside / kOutsideFile);
       link(b, outside / kOutsideFile, kUserFile);
     },
     78, "USER.CTL is a symbolic link: it is not replaced, nothing was changed", UserData::kAsItWas,
     true},
    {"USER.CTL a link to /dev/zero",
     [](const BoardDir& b, const fs::path&) {
       fs::remove(b.path / kUserFile);
       link(b, "/dev/zero", kUserFile);
     },
     1, "Unable to locate USER.CTL file", UserData::kAsItWas, true},
    {"USER.CTL a FIFO",
     [](const BoardDir& b, const fs::path&) {
       fs::remove(b.path / kUserFile);
       ASSERT_EQ(mkfifo((b.path / kUserFile).c_str(), 0666), 0);
     },
     1, "Unable to locate USER.CTL file", UserData::kAsItWas, true},
    {"SKORV.CFG a FIFO",
     [](const BoardDir& b, const fs::path&) {
       fs::remove(b.path / kConfigFile);
       ASSERT_EQ(mkfifo((b.path / kConfigFile).c_str(), 0666), 0);
     },
     1, "Please run INSTALL first", UserData::kAsItWas, true},
};

class SkorvOnAHost : public ::testing::TestWithParam<Situation> {};

TEST_P(SkorvOnAHost, KeepsTheUserDataWhole) {
  const Situation s = GetParam();
  const RewritingBoard b = rewritingBoard();
  BoardDir board;
  BoardDir outside;
  putBoard(board, b);
  writeFile(outside, kOutsideFile, kOutsideBytes);
  s.prepare(board, outside.path);
  const auto boardBefore = directoryState(board.path);
  const auto outsideBefore = directoryState(outside.path);

  const FinishedRun run = runSkorvIn(board);
  EXPECT_EQ(run.status, exitedWith(s.exitCode)) << dump(run.screen);
  EXPECT_TRUE(screenContains(run.screen, s.line)) << dump(run.screen);

  if (s.userData == UserData::kReplaced) {
    EXPECT_TRUE(userFileReplaced(board, b));
    EXPECT_FALSE(fs::is_symlink(board.path / kUserFile));
  } else if (fs::is_regular_file(board.path / kUserFile)) {
    EXPECT_TRUE(holds(board, kUserFile, b.users));
    EXPECT_TRUE(holds(board, kBackup, b.oldBackup));
  }
  if (s.touchesNothing) {
    EXPECT_EQ(directoryState(board.path), boardBefore);
  }
  EXPECT_EQ(directoryState(outside.path), outsideBefore);
  if (fs::is_regular_file(board.path / kConfigFile)) {
    EXPECT_TRUE(holds(board, kConfigFile, b.config));
  }
}

INSTANTIATE_TEST_SUITE_P(Board, SkorvOnAHost, ::testing::ValuesIn(kSituations));

// The operator keeps the bulletins in the board's text directory and links them into the board:
// the new bulletin takes the place of the file the link points to, the link stays.
TEST(SkorvOnAHost, ABulletinLinkedIntoAnotherDirectoryIsReplacedThere) {
  const RewritingBoard b = rewritingBoard();
  BoardDir unlinked;
  putBoard(unlinked, b);
  ASSERT_EQ(runSkorvIn(unlinked).status, exitedWith(0));

  BoardDir board;
  BoardDir text;
  putBoard(board, b);
  writeFile(text, "SKORV.BBS", "last night's bulletin");
  ASSERT_EQ(chmod((text.path / "SKORV.BBS").c_str(), 0640), 0);
  link(board, text.path / "SKORV.BBS", "SKORV.bbs");
  const FinishedRun run = runSkorvIn(board);
  EXPECT_EQ(run.status, exitedWith(0)) << dump(run.screen);
  EXPECT_TRUE(fs::is_symlink(board.path / "SKORV.bbs"));
  EXPECT_EQ(fs::read_symlink(board.path / "SKORV.bbs"), text.path / "SKORV.BBS");
  EXPECT_EQ(readFile(text, "SKORV.BBS"), readFile(unlinked, "SKORV.bbs"));
  EXPECT_EQ(fs::status(text.path / "SKORV.BBS").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(entries(text), std::vector<std::string>{"SKORV.BBS"}) << "a temporary left";
}

// A cron line that closes the program's output: the board files never take descriptors 1 and 2,
// so no console text lands in them. Without a terminal the run stops before the record loop.
TEST(SkorvOnAHost, ClosedOutputNeverReachesABoardFile) {
  const RewritingBoard b = rewritingBoard();
  BoardDir board;
  putBoard(board, b);
  const NoTerminalRun run = runWithoutTerminal(
      {.program = "/bin/sh",
       .arguments = {"-c", "exec \"$0\" <&- >&- 2>&-", builtProgram("skorv").string()},
       .directory = board.path},
      std::nullopt, kProgramTimeout);
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.status, exitedWith(1));
  EXPECT_TRUE(holds(board, kUserFile, b.users));
  EXPECT_TRUE(holds(board, kBackup, b.oldBackup));
  EXPECT_TRUE(holds(board, kConfigFile, b.config));
  // The new files are dropped at the stop, and no report or bulletin was made.
  for (const auto& entry : fs::directory_iterator(board.path)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == kUserFile || name == kBackup || name == kConfigFile) << name << " made";
  }
}

// A second run started while the first is in its title finds the board held and touches nothing;
// the first goes on to its end.
TEST(SkorvOnAHost, SecondRunLeavesTheBoardToTheFirst) {
  const RewritingBoard b = rewritingBoard();
  BoardDir board;
  putBoard(board, b);
  auto first = skorvPastStartUp(board);
  ASSERT_TRUE(first);
  // Held where it is, its lock with it, however slowly the second runs go.
  ASSERT_EQ(kill(first->pid, SIGSTOP), 0);
  const auto during = directoryState(board.path);

  for (const char* program : {"skorv", "install"}) {
    SCOPED_TRACE(program);
    const NoTerminalRun second = runWithoutTerminal(
        {.program = builtProgram(program), .directory = board.path}, "E", kProgramTimeout);
    ASSERT_EQ(second.error, "");
    EXPECT_EQ(second.status, exitedWith(75));
    EXPECT_NE(second.out.find(kBusy), std::string::npos) << second.out;
  }
  EXPECT_EQ(directoryState(board.path), during);

  ASSERT_EQ(kill(first->pid, SIGCONT), 0);
  EXPECT_EQ(waitForExit(*first, kProgramTimeout), exitedWith(0));
  EXPECT_TRUE(userFileReplaced(board, b));
}

// The lock is the board directory's own: any process holding it keeps both programs out.
TEST(SkorvOnAHost, LockHeldElsewhereKeepsBothProgramsOut) {
  const RewritingBoard b = rewritingBoard();
  BoardDir board;
  putBoard(board, b);
  const int held = open(board.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  const auto before = directoryState(board.path);

  const FinishedRun run = runSkorvIn(board);
  EXPECT_EQ(run.status, exitedWith(75));
  EXPECT_TRUE(screenContains(run.screen, kBusy)) << dump(run.screen);
  const NoTerminalRun install = runWithoutTerminal(
      {.program = builtProgram("install"), .directory = board.path}, "1E", kProgramTimeout);
  EXPECT_EQ(install.status, exitedWith(75));
  EXPECT_NE(install.out.find(kBusy), std::string::npos) << install.out;
  EXPECT_EQ(directoryState(board.path), before);
  close(held);
}

// A board node appends a record, or rewrites one, while the run holds its title: the run's new
// file would lose that change, so nothing is replaced.
TEST(SkorvOnAHost, UserFileChangedDuringTheRunIsKept) {
  const RewritingBoard b = rewritingBoard();
  const struct {
    const char* what;
    std::string changed;
  } cases[] = {
      {"a record appended", b.users + userBytes({.userName = "NEW CALLER", .accessLevel = 'm'})},
      {"a record rewritten in place", b.users.substr(0, b.users.size() - 1) + "!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BoardDir board;
    putBoard(board, b);
    auto run = skorvPastStartUp(board);
    ASSERT_TRUE(run);
    // The change is made while the run stands still, before its swap whatever the machine's load.
    ASSERT_EQ(kill(run->pid, SIGSTOP), 0);
    {
      // Written in place, as a board node writes its user file.
      std::fstream userFile(board.path / kUserFile,
                            std::ios::binary | std::ios::in | std::ios::out);
      userFile.write(c.changed.data(), static_cast<std::streamsize>(c.changed.size()));
    }
    ASSERT_EQ(kill(run->pid, SIGCONT), 0);
    EXPECT_EQ(waitForExit(*run, kProgramTimeout), exitedWith(76));
    EXPECT_TRUE(screenContains(snapshot(*run), kChanged)) << dump(snapshot(*run));
    EXPECT_TRUE(holds(board, kUserFile, c.changed));
    EXPECT_TRUE(holds(board, kBackup, b.oldBackup));
    EXPECT_FALSE(fs::exists(board.path / kTemporary));
  }
}

// A board node that keeps USER.CTL in a shared memory mapping rewrites a level there while the
// run stands still: the page was dirty before the run began, so the write alone changes none of
// the file's times, yet the change is seen and nothing is replaced.
TEST(SkorvOnAHost, UserFileChangedThroughAMappingIsKept) {
  const RewritingBoard b = rewritingBoard();
  BoardDir board;
  struct statfs disk {};
  ASSERT_EQ(statfs(board.path.c_str(), &disk), 0);
  // tmpfs keeps no times for writes through a mapping at all: no board's disk is one.
  if (disk.f_type == TMPFS_MAGIC) GTEST_SKIP() << "the scratch directory is on tmpfs";
  putBoard(board, b);
  const int fd = open((board.path / kUserFile).c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  void* const mapped = mmap(nullptr, b.users.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  ASSERT_NE(mapped, MAP_FAILED);
  char* const bytes = static_cast<char*>(mapped);
  bytes[0] = b.users[0];  // the node's earlier write: the page is dirty
  auto run = skorvPastStartUp(board);
  ASSERT_TRUE(run);
  ASSERT_EQ(kill(run->pid, SIGSTOP), 0);
  std::string changed = b.users;
  changed[134] = 'Z';  // the first user's level
  bytes[134] = 'Z';
  ASSERT_EQ(kill(run->pid, SIGCONT), 0);
  EXPECT_EQ(waitForExit(*run, kProgramTimeout), exitedWith(76));
  EXPECT_TRUE(screenContains(snapshot(*run), kChanged)) << dump(snapshot(*run));
  munmap(mapped, b.users.size());
  EXPECT_TRUE(holds(board, kUserFile, changed));
  EXPECT_TRUE(holds(board, kBackup, b.oldBackup));
}

struct Ownership {
  uid_t owner;
  gid_t group;
  mode_t mode;
  friend bool operator==(const Ownership&, const Ownership&) = default;
};

std::ostream& operator<<(std::ostream& os, const Ownership& o) {
  return os << o.owner << ":" << o.group << " " << std::oct << o.mode << std::dec;
}

Ownership ownershipOf(const fs::path& file) {
  struct stat status {};
  EXPECT_EQ(lstat(file.c_str(), &status), 0) << file;
  return {status.st_uid, status.st_gid, status.st_mode & 07777};
}

// Run by root on a board that belongs to the board's account: the files the programs replace stay
// the board's, with their modes, whatever root's umask.
TEST(SkorvOnAHost, ReplacedFilesKeepTheirOwnerAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "giving files to another account needs root";
  const Ownership boards{4321, 4322, 0640};
  const RewritingBoard b = rewritingBoard();
  BoardDir board;
  putBoard(board, b);
  writeFile(board, "SKORV.cfg", b.config);
  fs::remove(board.path / kConfigFile);
  for (const char* name : {kUserFile, "SKORV.cfg"}) {
    ASSERT_EQ(chown((board.path / name).c_str(), boards.owner, boards.group), 0);
    ASSERT_EQ(chmod((board.path / name).c_str(), boards.mode), 0);
  }

  const FinishedRun run = runSkorvIn(board);
  EXPECT_EQ(run.status, exitedWith(0)) << dump(run.screen);
  EXPECT_TRUE(userFileReplaced(board, b));
  EXPECT_EQ(ownershipOf(board.path / kUserFile), boards);

  const NoTerminalRun install = runWithoutTerminal(
      {.program = builtProgram("install"), .directory = board.path}, "1E", kProgramTimeout);
  EXPECT_EQ(install.status, exitedWith(0));
  EXPECT_NE(readFile(board, "SKORV.cfg"), b.config);
  EXPECT_EQ(ownershipOf(board.path / "SKORV.cfg"), boards);
}

// install's own file: a leftover temporary that is a link is replaced as a link, a symbolic link
// in the place of SKORV.cfg is not replaced, and two spellings stop it before the menu.
TEST(InstallOnAHost, WritesOnlyItsOwnFile) {
  const std::string config = configBytes(rewritingConfig());
  const struct {
    const char* what;
    void (*prepare)(const BoardDir& board, const fs::path& outside);
    int exitCode;
    const char* line;
    bool written;  // SKORV.cfg holds the changed settings (else the board is as it was)
  } cases[] = {
      {"SKORV.$$$ left as a symbolic link outside the board",
       [](const BoardDir& b, const fs::path& outside) {
         link(b, outside / kOutsideFile, "SKORV.$$$");
       },
       0, "", true},
      {"SKORV.cfg a symbolic link to the real file on another disk",
       [](const BoardDir& b, const fs::path& outside) {
         fs::rename(b.path / "SKORV.cfg", outside / kOutsideFile);
         link(b, outside / kOutsideFile, "SKORV.cfg");
       },
       78, "SKORV.cfg is a symbolic link: it is not replaced, nothing was changed", false},
      {"SKORV.CFG and SKORV.cfg both",
       [](const BoardDir& b, const fs::path&) { writeFile(b, "SKORV.CFG", "another"); }, 77,
       "Several files answer to SKORV.cfg (SKORV.CFG, SKORV.cfg): nothing was done", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BoardDir board;
    BoardDir outside;
    writeFile(board, "SKORV.cfg", config);
    writeFile(outside, kOutsideFile, kOutsideBytes);
    c.prepare(board, outside.path);
    const auto boardBefore = directoryState(board.path);
    const auto outsideBefore = directoryState(outside.path);

    const NoTerminalRun run = runWithoutTerminal(
        {.program = builtProgram("install"), .directory = board.path}, "1E", kProgramTimeout);
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.status, exitedWith(c.exitCode)) << run.out;
    EXPECT_NE(run.out.find(c.line), std::string::npos) << run.out;
    if (c.written) {
      EXPECT_FALSE(fs::is_symlink(board.path / "SKORV.cfg"));
      EXPECT_NE(readFile(board, "SKORV.cfg"), config);
      EXPECT_EQ(readFile(board, "SKORV.cfg")->size(), config.size());
      EXPECT_FALSE(fs::exists(fs::symlink_status(board.path / "SKORV.$$$")));
    } else {
      EXPECT_EQ(directoryState(board.path), boardBefore);
    }
    EXPECT_EQ(directoryState(outside.path), outsideBefore);
  }
}

}  // namespace
}  // namespace e2e
