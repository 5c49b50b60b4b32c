// What install does to SKORV.cfg: loading, rewriting as exactly one record, leaving it alone on
// abort, the stops (a short file, a read-only file, a full disk, Ctrl-C), the run without a
// terminal, and skorv reading the file install wrote.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "install_session.h"
#include "tests/support/harness/no_terminal.h"

namespace e2e {
namespace {

ConfigFields sampleFields() {
  return {.ratioKind = 'B',
          .freeAllowance = 7,
          .ratioLimit = 2,
          .autoDowngrade = 1,
          .createBulletin = 0,
          .bulletinLevel = 'h',
          .autoUpgrade = 1,
          .downgradeLevel = 'd',
          .reinstateLevel = 'r',
          .exemptLevel = 'A',
          .reservedFill = 0xC3};
}

std::filesystem::file_time_type modificationTime(const BoardDir& board, const std::string& name) {
  return std::filesystem::last_write_time(board.path / name);
}

void makeOld(const BoardDir& board, const std::string& name) {
  std::filesystem::last_write_time(
      board.path / name,
      std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365));
}

// Runs install in the board with these keys once the menu is up, to its end.
ExitStatus runInstall(const BoardDir& board, std::string_view keys) {
  auto session = startInstall(board);
  if (!session) return {};
  EXPECT_TRUE(sendKeys(*session, keys));
  return waitForExit(*session, kProgramTimeout);
}

TEST(InstallFilesTest, FortyByteFileIsRewrittenAsExactlyOneRecord) {
  BoardDir board;
  const std::string record = configBytes(sampleFields());
  writeFile(board, "SKORV.cfg", record + "\x7f");
  EXPECT_EQ(runInstall(board, "E"), exitedWith(0));
  EXPECT_EQ(readFile(board, "SKORV.cfg"), record) << "the 25 reserved bytes are kept";
  EXPECT_EQ(entries(board), std::vector<std::string>{"SKORV.cfg"});
}

TEST(InstallFilesTest, ChangedSettingKeepsTheReservedBytes) {
  BoardDir board;
  writeFile(board, "SKORV.cfg", configBytes(sampleFields()));
  EXPECT_EQ(runInstall(board, "1E"), exitedWith(0));
  ConfigFields expected = sampleFields();
  expected.ratioKind = 'F';
  EXPECT_EQ(readFile(board, "SKORV.cfg"), configBytes(expected));
}

TEST(InstallFilesTest, ShortFileStopsBeforeAnyMenu) {
  BoardDir board;
  const std::string tenBytes = configBytes(sampleFields()).substr(0, 10);
  writeFile(board, "SKORV.cfg", tenBytes);
  PtyStart start = startPty({.program = builtProgram("install"), .directory = board.path});
  ASSERT_TRUE(start.session) << start.error;
  EXPECT_EQ(waitForExit(*start.session, kProgramTimeout), exitedWith(100));
  const ScreenSnapshot snap = snapshot(*start.session);
  EXPECT_EQ(rowText(snap, 1), "Runtime error 100 at read SKORV.cfg.") << dump(snap);
  EXPECT_EQ(screenText(snap), "Runtime error 100 at read SKORV.cfg.") << dump(snap);
  for (int column = 1; column <= kColumns; ++column) {
    EXPECT_EQ(cellAt(snap, 24, column).background, 0) << "no frame, column " << column;
  }
  EXPECT_EQ(readFile(board, "SKORV.cfg"), tenBytes);
}

// Ended by A the file is left alone, time included, whatever was changed on the menu; ended by E
// it is written again, even when its bytes stay the same.
TEST(InstallFilesTest, UnchangedSettingsAreRewrittenOnlyByWrite) {
  struct Case {
    const char* what;
    std::string_view keys;
    bool rewritten;
  };
  for (const Case& c :
       {Case{"abort after changes", "123\r4a", false}, Case{"write without a change", "e", true}}) {
    SCOPED_TRACE(c.what);
    BoardDir board;
    const std::string record = configBytes(sampleFields());
    writeFile(board, "SKORV.cfg", record);
    makeOld(board, "SKORV.cfg");
    const auto before = modificationTime(board, "SKORV.cfg");
    EXPECT_EQ(runInstall(board, c.keys), exitedWith(0));
    EXPECT_EQ(readFile(board, "SKORV.cfg"), record);
    EXPECT_EQ(modificationTime(board, "SKORV.cfg") > before, c.rewritten);
  }
}

TEST(InstallFilesTest, ExistingNameInAnotherCaseKeepsItsSpelling) {
  BoardDir board;
  writeFile(board, "skorv.cfg", configBytes(sampleFields()));
  EXPECT_EQ(runInstall(board, "4E"), exitedWith(0));
  ConfigFields expected = sampleFields();
  expected.autoDowngrade = 0;
  EXPECT_EQ(entries(board), std::vector<std::string>{"skorv.cfg"});
  EXPECT_EQ(readFile(board, "skorv.cfg"), configBytes(expected));
}

// A read-only file counts as missing: the defaults are shown, and the write stops where the
// create fails, with the menu left on the screen.
TEST(InstallFilesTest, ReadOnlyFileShowsTheDefaultsAndTheWriteStopsWith5) {
  BoardDir board;
  const std::string record = configBytes(sampleFields());
  writeFile(board, "SKORV.cfg", record);
  makeReadOnly(board, "SKORV.cfg");
  auto session = startInstall(board);
  ASSERT_TRUE(session);
  EXPECT_TRUE(screenContains(snapshot(*session),
                             " 1:  FILE OR KILOBYTE RATIO       CURRENT SETTING| FILE"));
  ASSERT_TRUE(sendKeys(*session, "E"));
  EXPECT_EQ(waitForExit(*session, kProgramTimeout), exitedWith(5));
  const ScreenSnapshot snap = snapshot(*session);
  EXPECT_TRUE(screenContains(snap, "SKORV-200 SET-UP PROGRAM")) << dump(snap);
  EXPECT_TRUE(screenContains(snap, "Runtime error 005 at create SKORV.cfg.")) << dump(snap);
  EXPECT_EQ(readFile(board, "SKORV.cfg"), record);
  EXPECT_EQ(entries(board), std::vector<std::string>{"SKORV.cfg"});
}

// The record goes to a temporary file first: a full disk leaves the old file whole.
TEST(InstallFilesTest, FullDiskStopsWith101AndKeepsTheOldFile) {
  BoardDir board;
  const std::string record = configBytes(sampleFields());
  writeFile(board, "SKORV.cfg", record);
  auto session = startInstall(board, 0);
  ASSERT_TRUE(session);
  ASSERT_TRUE(sendKeys(*session, "1E"));
  EXPECT_EQ(waitForExit(*session, kProgramTimeout), exitedWith(101));
  // The new record meets the full disk when it is put on the disk, in the temporary file.
  EXPECT_TRUE(screenContains(snapshot(*session), "Runtime error 101 at sync SKORV.$$$."))
      << dump(snapshot(*session));
  EXPECT_EQ(readFile(board, "SKORV.cfg"), record);
  EXPECT_EQ(entries(board), std::vector<std::string>{"SKORV.cfg"});
}

TEST(InstallFilesTest, CtrlCEndsWith255AndWritesNothing) {
  for (bool loaded : {false, true}) {
    SCOPED_TRACE(loaded ? "with a file" : "without a file");
    BoardDir board;
    const std::string record = configBytes(sampleFields());
    if (loaded) writeFile(board, "SKORV.cfg", record);
    auto session = startInstall(board);
    ASSERT_TRUE(session);
    ASSERT_TRUE(sendKeys(*session, "1"));
    ASSERT_TRUE(waitForText(*session, "CURRENT SETTING| " + std::string(loaded ? "FILE" : "BYTE"),
                            kProgramTimeout));
    ASSERT_TRUE(sendKeys(*session, "\x03"));
    EXPECT_EQ(waitForExit(*session, kProgramTimeout), exitedWith(255));
    EXPECT_TRUE(screenContains(snapshot(*session), "^C")) << dump(snapshot(*session));
    EXPECT_EQ(readFile(board, "SKORV.cfg"),
              loaded ? std::optional<std::string>(record) : std::nullopt);
    EXPECT_EQ(entries(board).size(), loaded ? 1u : 0u);
  }
}

TEST(InstallFilesTest, WithoutTerminalKeysComeFromStandardInput) {
  struct PlainCase {
    const char* name;
    std::string input;
    ExitStatus status;
    std::optional<std::string> written;
  };
  ConfigFields bytes = setupDefaults();
  bytes.ratioKind = 'B';
  const PlainCase cases[] = {
      {"write", "1E", exitedWith(0), configBytes(bytes)},
      {"abort", "1A", exitedWith(0), std::nullopt},
      {"end of input is a break", "1", exitedWith(255), std::nullopt},
  };
  for (const PlainCase& c : cases) {
    SCOPED_TRACE(c.name);
    BoardDir board;
    const NoTerminalRun run = runWithoutTerminal(
        {.program = builtProgram("install"), .directory = board.path}, c.input, kProgramTimeout);
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.out.find("SKORV-200 SET-UP PROGRAM"), std::string::npos) << run.out;
    EXPECT_EQ(readFile(board, "SKORV.cfg"), c.written);
  }
}

// install writes "SKORV.cfg"; skorv opens "SKORV.CFG" and finds it: without it skorv asks for
// install, with it skorv goes on to look for the user file.
TEST(InstallFilesTest, SkorvReadsWhatInstallWrote) {
  BoardDir board;
  const NoTerminalRun before = runWithoutTerminal(
      {.program = builtProgram("skorv"), .directory = board.path}, std::nullopt, kProgramTimeout);
  ASSERT_EQ(before.error, "");
  EXPECT_EQ(before.status, exitedWith(1));
  EXPECT_NE(before.out.find("Please run INSTALL first"), std::string::npos) << before.out;

  EXPECT_EQ(runInstall(board, "2100\rE"), exitedWith(0));
  EXPECT_EQ(entries(board), std::vector<std::string>{"SKORV.cfg"});

  const NoTerminalRun after = runWithoutTerminal(
      {.program = builtProgram("skorv"), .directory = board.path}, std::nullopt, kProgramTimeout);
  ASSERT_EQ(after.error, "");
  EXPECT_EQ(after.status, exitedWith(1));
  EXPECT_EQ(after.out.find("Please run INSTALL first"), std::string::npos) << after.out;
  EXPECT_NE(after.out.find("Unable to locate USER.CTL file"), std::string::npos) << after.out;
}

}  // namespace
}  // namespace e2e
