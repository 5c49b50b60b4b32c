// What the world does to install while it writes SKORV.cfg or waits for the operator: a kill at
// any file operation, calls that fail, names it may not write, a full disk, Ctrl-C, SIGTERM and
// SIGHUP. SKORV.cfg is always either the old file or the whole new record, never a short one.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/fault_board.h"
#include "tests/e2e/install_session.h"
#include "tests/support/table_cases.h"

namespace e2e {
namespace {

constexpr char kSettings[] = "SKORV.cfg";

// The loaded file, and what 'E' after '1' (FILE becomes BYTE) writes in its place.
struct SettingsChange {
  std::string before = configBytes({.ratioKind = 'F', .ratioLimit = 3, .reservedFill = 0x5A});
  std::string after = configBytes({.ratioKind = 'B', .ratioLimit = 3, .reservedFill = 0x5A});
};

// install under strace with one injection.
std::unique_ptr<PtySession> startInstallUnderStrace(const BoardDir& board,
                                                    const std::string& injection) {
  PtyStart start = startPty(underStrace("install", board, injection));
  if (!start.session) {
    ADD_FAILURE() << start.error;
    return nullptr;
  }
  return std::move(start.session);
}

::testing::AssertionResult settingsWhole(const BoardDir& board, const SettingsChange& change) {
  const std::optional<std::string> now = readFile(board, kSettings);
  if (now == change.before || now == change.after) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "SKORV.cfg is " << (now ? std::to_string(now->size()) + " other bytes" : "gone");
}

// ---------------------------------------------------------------------------------------------
// Killed at the N-th call of a system call, from start-up through the write at 'E'.

class InstallKilledAtACall : public ::testing::TestWithParam<const char*> {};

TEST_P(InstallKilledAtACall, LeavesTheOldFileOrTheNewOne) {
  const std::string syscall = GetParam();
  const SettingsChange change;
  constexpr int kMostCalls = 60;
  int points = 0;
  bool past = false;
  for (int n = 1; n <= kMostCalls && !past; ++n) {
    SCOPED_TRACE(syscall + " call " + std::to_string(n));
    BoardDir board;
    writeFile(board, kSettings, change.before);
    auto session =
        startInstallUnderStrace(board, syscall + ":signal=KILL:when=" + std::to_string(n));
    ASSERT_TRUE(session);
    // Keys typed before the program reads them wait in the terminal; a program killed before its
    // menu never reads them.
    ASSERT_TRUE(sendKeys(*session, "1E"));
    const ExitStatus status = waitForExit(*session, kProgramTimeout);
    if (status == killedBy(SIGKILL)) {
      ++points;
    } else {
      past = true;
      EXPECT_EQ(status, exitedWith(0)) << dump(snapshot(*session));
      EXPECT_EQ(readFile(board, kSettings), change.after);
    }
    EXPECT_TRUE(settingsWhole(board, change));
  }
  EXPECT_TRUE(past) << "more than " << kMostCalls << " " << syscall << " calls";
  RecordProperty("points", points);
  std::printf("[ points   ] install %s: %d killed runs checked\n", syscall.c_str(), points);
}

INSTANTIATE_TEST_SUITE_P(FileOperations, InstallKilledAtACall,
                         ::testing::Values("pwrite64", "fsync", "close", "rename", "renameat",
                                           "renameat2", "unlink", "unlinkat", "ftruncate",
                                           "openat"));

// ---------------------------------------------------------------------------------------------
// A call of the write that fails: the failed-operation stop with its number, the old file whole,
// no temporary file left behind.

struct FailedCall {
  const char* injection;
  int exitCode;
};

void PrintTo(const FailedCall& f, std::ostream* os) {
  *os << f.injection;
}

const FailedCall kFailedCalls[] = {
    {"pwrite64:error=ENOSPC", 101}, {"pwrite64:error=EDQUOT", 101}, {"pwrite64:error=EIO", 162},
    {"fsync:error=EIO", 162},       {"fsync:error=ENOSPC", 101},
};

class InstallFailedAtACall : public ::testing::TestWithParam<FailedCall> {};

TEST_P(InstallFailedAtACall, StopsWithTheErrorAndKeepsTheOldFile) {
  const FailedCall failure = GetParam();
  const SettingsChange change;
  BoardDir board;
  writeFile(board, kSettings, change.before);
  auto session = startInstallUnderStrace(board, failure.injection);
  ASSERT_TRUE(session);
  ASSERT_TRUE(waitForText(*session, kChooseOption, kProgramTimeout));
  ASSERT_TRUE(sendKeys(*session, "1E"));
  EXPECT_EQ(waitForExit(*session, kProgramTimeout), exitedWith(failure.exitCode));
  const ScreenSnapshot snap = snapshot(*session);
  EXPECT_NE(runtimeErrorRow(snap, failure.exitCode), 0) << dump(snap);
  EXPECT_EQ(readFile(board, kSettings), change.before);
  EXPECT_EQ(entries(board), std::vector<std::string>{kSettings});
}

INSTANTIATE_TEST_SUITE_P(Write, InstallFailedAtACall, ::testing::ValuesIn(kFailedCalls));

// ---------------------------------------------------------------------------------------------
// Names install may not write.

struct BlockedName {
  const char* name;
  bool directory;  // else a read-only file
  bool loaded;     // the menu shows the file's settings
};

void PrintTo(const BlockedName& b, std::ostream* os) {
  *os << b.name << (b.directory ? " a directory" : " read-only");
}

const BlockedName kBlockedNames[] = {
    {"SKORV.cfg", false, false},
    {"SKORV.cfg", true, false},
    {"SKORV.$$$", false, true},
    {"SKORV.$$$", true, true},
};

class InstallBlockedName : public ::testing::TestWithParam<BlockedName> {};

TEST_P(InstallBlockedName, WriteStopsWith5AndChangesNothing) {
  const BlockedName blocked = GetParam();
  const SettingsChange change;
  BoardDir board;
  if (std::string(blocked.name) != kSettings) writeFile(board, kSettings, change.before);
  if (blocked.directory) {
    std::filesystem::create_directory(board.path / blocked.name);
  } else {
    writeFile(board, blocked.name, change.before);
    makeReadOnly(board, blocked.name);
  }
  const std::vector<std::string> names = entries(board);
  auto session = startInstall(board);
  ASSERT_TRUE(session);
  ASSERT_TRUE(sendKeys(*session, "E"));
  EXPECT_EQ(waitForExit(*session, kProgramTimeout), exitedWith(5));
  const ScreenSnapshot snap = snapshot(*session);
  EXPECT_NE(runtimeErrorRow(snap, 5), 0) << dump(snap);
  EXPECT_EQ(entries(board), names);
  if (!blocked.directory || std::string(blocked.name) != kSettings) {
    EXPECT_EQ(readFile(board, kSettings), change.before);
  }
  EXPECT_EQ(std::filesystem::is_directory(board.path / blocked.name), blocked.directory);
}

INSTANTIATE_TEST_SUITE_P(EachName, InstallBlockedName, ::testing::ValuesIn(kBlockedNames));

// ---------------------------------------------------------------------------------------------
// A full disk at 'E': a file size limit below one record, and a tmpfs with no page free.

TEST(InstallFullDisk, FileSizeLimitBelowOneRecordStopsWith101) {
  const SettingsChange change;
  BoardDir board;
  writeFile(board, kSettings, change.before);
  auto session = startInstall(board, static_cast<off_t>(kConfigSize - 1));
  ASSERT_TRUE(session);
  ASSERT_TRUE(sendKeys(*session, "1E"));
  EXPECT_EQ(waitForExit(*session, kProgramTimeout), exitedWith(101));
  EXPECT_NE(runtimeErrorRow(snapshot(*session), 101), 0) << dump(snapshot(*session));
  EXPECT_EQ(readFile(board, kSettings), change.before);
  EXPECT_EQ(entries(board), std::vector<std::string>{kSettings});
}

TEST(InstallFullDisk, FullFileSystemStopsWith101) {
  const SettingsChange change;
  BoardDir board;
  MountedTmpfs tmpfs(board.path, 1);  // SKORV.cfg takes the only page
  if (!tmpfs.skipReason.empty()) GTEST_SKIP() << tmpfs.skipReason;
  writeFile(board, kSettings, change.before);
  auto session = startInstall(board);
  ASSERT_TRUE(session);
  ASSERT_TRUE(sendKeys(*session, "1E"));
  EXPECT_EQ(waitForExit(*session, kProgramTimeout), exitedWith(101));
  EXPECT_NE(runtimeErrorRow(snapshot(*session), 101), 0) << dump(snapshot(*session));
  EXPECT_EQ(readFile(board, kSettings), change.before);
  EXPECT_EQ(entries(board), std::vector<std::string>{kSettings});
}

// ---------------------------------------------------------------------------------------------
// Ctrl-C, SIGTERM and SIGHUP while install waits for a key or a line.

struct Interruption : test_support::NamedCase {
  const char* keysBefore;  // what the operator typed first
  const char* waitFor;     // the text on the screen when the signal comes
  int signal;
};

const Interruption kInterruptions[] = {
    {"CtrlCAtTheMenu", "", "CHOOSE OPTION TO CHANGE", SIGINT},
    {"CtrlCInANumberAnswer", "212", "INVOKED | 12", SIGINT},
    {"CtrlCInALevelAnswer", "9q", "CASE SENSITIVE!!! | q", SIGINT},
    {"SigtermAtTheMenu", "", "CHOOSE OPTION TO CHANGE", SIGTERM},
    {"SigtermInANumberAnswer", "212", "INVOKED | 12", SIGTERM},
    {"SighupAtTheMenu", "", "CHOOSE OPTION TO CHANGE", SIGHUP},
    {"SighupInALevelAnswer", "9q", "CASE SENSITIVE!!! | q", SIGHUP},
};

TABLE_TEST(InstallInterrupted, EndsRestoringTheTerminalAndWritesNothing, kInterruptions) {
  const Interruption c = GetParam();
  const SettingsChange change;
  BoardDir board;
  writeFile(board, kSettings, change.before);
  auto session = startInstall(board);
  ASSERT_TRUE(session);
  ASSERT_TRUE(sendKeys(*session, c.keysBefore));
  ASSERT_TRUE(waitForText(*session, c.waitFor, kProgramTimeout));
  ASSERT_TRUE(interruptWith(*session, c.signal));
  const Ended end = finish(*session);
  EXPECT_TRUE(endedBy(end, c.signal));
  EXPECT_TRUE(terminalRestored(end));
  EXPECT_EQ(readFile(board, kSettings), change.before);
  EXPECT_EQ(entries(board), std::vector<std::string>{kSettings});
}

}  // namespace
}  // namespace e2e
