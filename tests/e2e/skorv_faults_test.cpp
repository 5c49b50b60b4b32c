// What the world does to a run of skorv: files it may not write, names taken by directories, a
// full disk, Ctrl-C, SIGTERM and SIGHUP. Each test compares the board's files byte for byte before
// and after, and the terminal's mode after the end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/fault_board.h"
#include "tests/support/table_cases.h"

namespace e2e {
namespace {

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Every file of the board with its bytes, and every directory, by name.
std::map<std::string, std::optional<std::string>> contentsOf(const BoardDir& board) {
  std::map<std::string, std::optional<std::string>> all;
  for (const std::string& name : entries(board)) {
    all[name] =
        std::filesystem::is_directory(board.path / name) ? std::nullopt : readFile(board, name);
  }
  return all;
}

// These files hold the same bytes as before (a directory stays a directory).
::testing::AssertionResult unchanged(
    const BoardDir& board, const std::map<std::string, std::optional<std::string>>& before,
    const std::vector<std::string>& names) {
  const auto after = contentsOf(board);
  for (const std::string& name : names) {
    const auto was = before.find(name);
    const auto is = after.find(name);
    if (was == before.end()) {
      if (is != after.end()) return ::testing::AssertionFailure() << name << " appeared";
      continue;
    }
    if (is == after.end()) return ::testing::AssertionFailure() << name << " is gone";
    if (was->second != is->second) return ::testing::AssertionFailure() << name << " changed";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult showsRow(const ScreenSnapshot& snap, const std::string& text) {
  for (int row = 1; row <= kRows; ++row) {
    if (rowText(snap, row, Blanks::kKeep).rfind(text, 0) == 0) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no row \"" << text << "\"\n" << dump(snap);
}

// The failed-operation stop for this error, its location naming the file.
::testing::AssertionResult stoppedAt(const ScreenSnapshot& snap, int error,
                                     const std::string& file) {
  const int row = runtimeErrorRow(snap, error);
  if (row == 0) {
    return ::testing::AssertionFailure() << "no \"Runtime error " << error << "\" line\n"
                                         << dump(snap);
  }
  if (lowerCase(rowText(snap, row)).find(lowerCase(file)) == std::string::npos) {
    return ::testing::AssertionFailure() << "the stop does not name " << file << "\n" << dump(snap);
  }
  return ::testing::AssertionSuccess();
}

Ended runSkorv(const BoardDir& board, std::optional<off_t> fileSizeLimit = std::nullopt) {
  return runToEnd({.program = builtProgram("skorv"),
                   .directory = board.path,
                   .fileSizeLimitBytes = fileSizeLimit});
}

// ---------------------------------------------------------------------------------------------
// Files skorv may not write, and names taken by a directory.

enum class Obstacle { kReadOnly, kDirectory };

struct BlockedFile {
  const char* name;
  Obstacle obstacle;
  int exitCode;
  const char* message;  // the start of the line the program shows
};

void PrintTo(const BlockedFile& c, std::ostream* os) {
  *os << c.name << (c.obstacle == Obstacle::kReadOnly ? " read-only" : " a directory");
}

constexpr char kInstallFirst[] = "Please run INSTALL first";
constexpr char kNoUserFile[] = "      Unable to locate USER.CTL file ";
constexpr char kNoTemporary[] = "      Unable to OPEN USER.CTL file ";
constexpr char kNoReport[] = "ERROR OPEN REPORT FILE PLEASE CK AVAILABLE DISK SPACE";
constexpr char kNoReport2[] = "ERROR OPEN REPORT FILE # 2 PLEASE CK AVAILABLE DISK SPACE";
constexpr char kRuntimeError5[] = "Runtime error 005 at ";

const BlockedFile kBlockedFiles[] = {
    {"SKORV.CFG", Obstacle::kReadOnly, 1, kInstallFirst},
    {"SKORV.CFG", Obstacle::kDirectory, 1, kInstallFirst},
    {"USER.CTL", Obstacle::kReadOnly, 1, kNoUserFile},
    {"USER.CTL", Obstacle::kDirectory, 1, kNoUserFile},
    {"SKORV.bbs", Obstacle::kReadOnly, 5, kRuntimeError5},
    {"SKORV.bbs", Obstacle::kDirectory, 5, kRuntimeError5},
    {"SKORV.cbs", Obstacle::kReadOnly, 5, kRuntimeError5},
    {"SKORV.cbs", Obstacle::kDirectory, 5, kRuntimeError5},
    {"$$USER!.CTL", Obstacle::kReadOnly, 1, kNoTemporary},
    {"$$USER!.CTL", Obstacle::kDirectory, 1, kNoTemporary},
    {"SKORV.RPT", Obstacle::kReadOnly, 1, kNoReport},
    {"SKORV.RPT", Obstacle::kDirectory, 1, kNoReport},
    {"SKORVOFF.RPT", Obstacle::kReadOnly, 1, kNoReport2},
    {"SKORVOFF.RPT", Obstacle::kDirectory, 1, kNoReport2},
    // A read-only backup opens for reading but cannot be erased; a directory does not open, so it
    // is not erased, and the rename onto its name fails.
    {"USER.OLX", Obstacle::kReadOnly, 5, kRuntimeError5},
    {"USER.OLX", Obstacle::kDirectory, 5, kRuntimeError5},
};

class SkorvBlockedFile : public ::testing::TestWithParam<BlockedFile> {};

TEST_P(SkorvBlockedFile, StopsWithItsMessageAndLosesNothing) {
  const BlockedFile c = GetParam();
  const RewritingBoard b = rewritingBoard();
  BoardDir board;
  putBoard(board, b);
  if (c.obstacle == Obstacle::kDirectory) {
    std::filesystem::remove(board.path / c.name);
    std::filesystem::create_directory(board.path / c.name);
  } else {
    if (!readFile(board, c.name)) writeFile(board, c.name, "left by an earlier run\r\n");
    makeReadOnly(board, c.name);
  }
  const auto before = contentsOf(board);

  const Ended end = runSkorv(board);
  EXPECT_EQ(end.status, exitedWith(c.exitCode)) << dump(end.screen);
  EXPECT_TRUE(showsRow(end.screen, c.message));
  EXPECT_FALSE(showsRow(end.screen, "SKORV NOW COMPLETE"));
  EXPECT_TRUE(unchanged(board, before, {c.name, kConfigFile, kUserFile, kBackup}));
  const bool userFileIsADirectory =
      c.obstacle == Obstacle::kDirectory && std::string(c.name) == kUserFile;
  if (!userFileIsADirectory) {
    EXPECT_TRUE(userFileIsWhole(board, b));
  }
}

INSTANTIATE_TEST_SUITE_P(EveryRole, SkorvBlockedFile, ::testing::ValuesIn(kBlockedFiles));

// A missing output file or backup is simply created; the run completes.
TEST(SkorvMissingFile, OutputsAndBackupAreCreated) {
  const RewritingBoard b = rewritingBoard();
  BoardDir board;
  writeFile(board, kConfigFile, b.config);
  writeFile(board, kUserFile, b.users);
  const Ended end = runSkorv(board);
  EXPECT_EQ(end.status, exitedWith(0)) << dump(end.screen);
  EXPECT_TRUE(userFileReplaced(board, b));
  for (const char* name : {"SKORV.bbs", "SKORV.cbs", "SKORV.RPT", "SKORVOFF.RPT"}) {
    EXPECT_TRUE(readFile(board, name)) << name;
  }
}

// ---------------------------------------------------------------------------------------------
// A full disk. With a file size limit (SIGXFSZ ignored) every write past it fails as on a full
// disk; the limits below let the files flushed earlier through and stop the named one. Output is
// buffered, so each file meets the limit when it is flushed: the bulletins at their close, the
// temporary user file and then the reports before the swap (the reports at the end of a run that
// does not rewrite).

struct FullDisk {
  const char* file;  // the file that meets the full disk
  ConfigFields config;
  off_t limit;
};

void PrintTo(const FullDisk& c, std::ostream* os) {
  *os << c.file << " at " << c.limit << " bytes";
}

ConfigFields with(ConfigFields c, bool bulletins, bool rewriting, int16_t ratioLimit = 3) {
  c.createBulletin = bulletins ? 1 : 0;
  c.autoDowngrade = c.autoUpgrade = rewriting ? 1 : 0;
  c.ratioLimit = ratioLimit;
  return c;
}

// Without rewriting the plain bulletin of the board is 13 lines of 73 bytes: 10 header lines, the
// two held users (the returned one is not raised), the footer. The colour bulletin carries its
// escape sequences and is longer. The temporary user file is 6 records of 176 bytes. SKORV.RPT's
// heading alone is 112 bytes; with ratio 1:30 nobody violates, and the one reinstated user's entry
// makes SKORVOFF.RPT longer than that.
const FullDisk kFullDisks[] = {
    {"SKORV.bbs", with(rewritingConfig(), true, false), 0},
    {"SKORV.bbs", with(rewritingConfig(), true, false), 948},
    {"SKORV.cbs", with(rewritingConfig(), true, false), 949},
    {"$$USER!.CTL", with(rewritingConfig(), false, true), 0},
    {"$$USER!.CTL", with(rewritingConfig(), false, true), 1055},
    {"SKORV.RPT", with(rewritingConfig(), false, false), 111},
    {"SKORVOFF.RPT", with(rewritingConfig(), false, false, 30), 112},
};

class SkorvFullDisk : public ::testing::TestWithParam<FullDisk> {};

TEST_P(SkorvFullDisk, StopsWith101AndKeepsTheUserFile) {
  const FullDisk c = GetParam();
  RewritingBoard b = rewritingBoard();
  b.config = configBytes(c.config);
  BoardDir board;
  putBoard(board, b);

  const Ended end = runSkorv(board, c.limit);
  EXPECT_EQ(end.status, exitedWith(101)) << dump(end.screen);
  EXPECT_TRUE(stoppedAt(end.screen, 101, c.file));
  EXPECT_TRUE(holds(board, kUserFile, b.users));
  EXPECT_TRUE(holds(board, kBackup, b.oldBackup));
  EXPECT_TRUE(holds(board, kConfigFile, b.config));
}

INSTANTIATE_TEST_SUITE_P(EachOutput, SkorvFullDisk, ::testing::ValuesIn(kFullDisks));

// A real full file system. Each output file takes one page; with K pages free the (K+1)-th file
// to be flushed finds the disk full.
// Every output is on the disk before the user file is replaced, so each full disk leaves USER.CTL
// as it was.
struct FullTmpfs {
  const char* file;
  long freePages;
};

void PrintTo(const FullTmpfs& c, std::ostream* os) {
  *os << c.file << " with " << c.freePages << " pages free";
}

// In the order the run first flushes them.
const FullTmpfs kFullTmpfs[] = {
    {"SKORV.bbs", 0}, {"SKORV.cbs", 1}, {"$$USER!.CTL", 2}, {"SKORV.RPT", 3}, {"SKORVOFF.RPT", 4},
};

class SkorvFullTmpfs : public ::testing::TestWithParam<FullTmpfs> {};

TEST_P(SkorvFullTmpfs, StopsWith101AndKeepsTheUserFile) {
  const FullTmpfs c = GetParam();
  const RewritingBoard b = rewritingBoard();
  BoardDir board;
  // SKORV.CFG, USER.CTL and the run's lock file take a page each; no earlier backup, whose erasing
  // would free one.
  MountedTmpfs tmpfs(board.path, 3 + c.freePages);
  if (!tmpfs.skipReason.empty()) GTEST_SKIP() << tmpfs.skipReason;
  writeFile(board, kConfigFile, b.config);
  writeFile(board, kUserFile, b.users);

  const Ended end = runSkorv(board);
  EXPECT_EQ(end.status, exitedWith(101)) << dump(end.screen);
  EXPECT_TRUE(stoppedAt(end.screen, 101, c.file));
  EXPECT_TRUE(holds(board, kUserFile, b.users));
  EXPECT_TRUE(holds(board, kBackup, std::nullopt));
  EXPECT_TRUE(holds(board, kConfigFile, b.config));
}

INSTANTIATE_TEST_SUITE_P(EachOutput, SkorvFullTmpfs, ::testing::ValuesIn(kFullTmpfs));

TEST(SkorvFullTmpfs, OnePageMoreCompletes) {
  const RewritingBoard b = rewritingBoard();
  BoardDir board;
  MountedTmpfs tmpfs(board.path, 3 + 5);
  if (!tmpfs.skipReason.empty()) GTEST_SKIP() << tmpfs.skipReason;
  writeFile(board, kConfigFile, b.config);
  writeFile(board, kUserFile, b.users);

  const Ended end = runSkorv(board);
  EXPECT_EQ(end.status, exitedWith(0)) << dump(end.screen);
  EXPECT_TRUE(userFileReplaced(board, b));
}

// ---------------------------------------------------------------------------------------------
// Ctrl-C, SIGTERM and SIGHUP in each phase of the run. The terminal must be back in its normal
// mode afterwards, with the attributes reset.

enum class Phase { kTitle, kRecordLoop, kShutdown };

struct Interruption : test_support::NamedCase {
  Phase phase;
  int signal;
};

// Where a signal is delivered in each phase: typed at the title (the program is waiting out its
// three seconds), by strace at the second read of USER.CTL, and at the sync of the new user file.
ChildOptions skorvInterrupted(const BoardDir& board, const Interruption& c) {
  const std::string signal = c.signal == SIGINT ? "INT" : c.signal == SIGTERM ? "TERM" : "HUP";
  switch (c.phase) {
    case Phase::kTitle:
      return {.program = builtProgram("skorv"), .directory = board.path};
    case Phase::kRecordLoop: {
      ChildOptions options = skorvUnderStrace(board, "pread64:signal=" + signal + ":when=2");
      options.arguments.insert(options.arguments.begin(), {"-P", kUserFile});
      return options;
    }
    case Phase::kShutdown:
      return skorvUnderStrace(board, "fsync:signal=" + signal + ":when=1");
  }
  return {};
}

const Interruption kInterruptions[] = {
    {"CtrlCAtTheTitle", Phase::kTitle, SIGINT},
    {"CtrlCInTheRecordLoop", Phase::kRecordLoop, SIGINT},
    {"CtrlCAtTheSwap", Phase::kShutdown, SIGINT},
    {"SigtermAtTheTitle", Phase::kTitle, SIGTERM},
    {"SigtermInTheRecordLoop", Phase::kRecordLoop, SIGTERM},
    {"SigtermAtTheSwap", Phase::kShutdown, SIGTERM},
    {"SighupAtTheTitle", Phase::kTitle, SIGHUP},
    {"SighupInTheRecordLoop", Phase::kRecordLoop, SIGHUP},
};

TABLE_TEST(SkorvInterrupted, EndsRestoringTheTerminalAndKeepsTheFiles, kInterruptions) {
  const Interruption c = GetParam();
  const RewritingBoard b = c.phase == Phase::kRecordLoop ? largeRewritingBoard() : rewritingBoard();
  BoardDir board;
  putBoard(board, b);

  PtyStart start = startPty(skorvInterrupted(board, c));
  ASSERT_TRUE(start.session) << start.error;
  PtySession& session = *start.session;
  if (c.phase == Phase::kTitle) {
    ASSERT_TRUE(waitForRawMode(session, kProgramTimeout));
    ASSERT_TRUE(interruptWith(session, c.signal));
  }
  const Ended end = finish(session);

  EXPECT_TRUE(endedBy(end, c.signal));
  EXPECT_FALSE(showsRow(end.screen, "SKORV NOW COMPLETE"));
  EXPECT_TRUE(terminalRestored(end));
  EXPECT_TRUE(userFileIsWhole(board, b));
  if (c.phase != Phase::kShutdown) {
    EXPECT_TRUE(holds(board, kUserFile, b.users));
    EXPECT_TRUE(holds(board, kBackup, b.oldBackup));
  }
  EXPECT_TRUE(holds(board, kConfigFile, b.config));
}

}  // namespace
}  // namespace e2e
