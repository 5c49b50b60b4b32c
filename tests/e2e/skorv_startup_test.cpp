// skorv from start to exit in a terminal and without one: the stops of start-up, the failed
// reads, a complete run over a few users, Ctrl-C.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "tests/e2e/skorv_run.h"
#include "tests/support/harness/board_dir.h"
#include "tests/support/harness/board_records.h"
#include "tests/support/harness/no_terminal.h"
#include "tests/support/harness/pty_session.h"

namespace e2e {
namespace {

const std::string kConfig = configBytes({});  // 'F', allowance 0, 1:3, both modes off, levels 'z'

std::string threeUsers() {
  return userBytes({.userName = "FIRST USER", .accessLevel = 'm', .filesDownloaded = 9}) +
         userBytes({.userName = "SECOND USER", .accessLevel = 'z', .filesUploaded = 4}) +
         userBytes({.userName = "SYSOP", .accessLevel = 'A', .kbDownloaded = 65535});
}

// What the terminal showed before skorv started: a shell's screen, full to the last row.
std::string shellScreen() {
  std::string screen;
  for (int row = 1; row <= kRows; ++row) {
    screen += "\x1b[" + std::to_string(row) + ";1H$ old output on row " + std::to_string(row);
  }
  return screen;
}

// Runs skorv in every board at once, each on a terminal showing a shell's screen, until all have
// ended (the title's pause is then waited for once).
std::vector<FinishedRun> runSkorvInEach(std::span<const BoardDir> boards) {
  std::vector<PtyStart> starts;
  for (const BoardDir& board : boards) {
    starts.push_back(
        startPty({.program = builtProgram("skorv"), .directory = board.path}, shellScreen()));
  }
  std::vector<PtySession*> sessions;
  for (const PtyStart& start : starts) {
    if (start.session) {
      sessions.push_back(start.session.get());
    } else {
      ADD_FAILURE() << start.error;
    }
  }
  const std::vector<ExitStatus> statuses = waitForExitAll(sessions, kProgramTimeout);
  std::vector<FinishedRun> runs;
  for (size_t i = 0, started = 0; i < starts.size(); ++i) {
    if (!starts[i].session) {
      runs.emplace_back();
      continue;
    }
    runs.push_back({statuses[started++], snapshot(*starts[i].session)});
  }
  return runs;
}

// The screen holds these rows from the top, every other row blank.
::testing::AssertionResult showsOnly(const ScreenSnapshot& snap,
                                     const std::vector<std::string>& rows) {
  for (int row = 1; row <= kRows; ++row) {
    const size_t index = static_cast<size_t>(row - 1);
    const std::string expected = index < rows.size() ? rows[index] : "";
    if (rowText(snap, row) != expected) {
      return ::testing::AssertionFailure() << "row " << row << " should be \"" << expected << "\"\n"
                                           << dump(snap);
    }
  }
  return ::testing::AssertionSuccess();
}

// The failed-operation stop's line: "Runtime error NNN at LOCATION."
::testing::AssertionResult isRuntimeError(const ScreenSnapshot& snap, int row, int error) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "Runtime error %03d at ", error);
  const std::string text = rowText(snap, row);
  if (text.rfind(prefix, 0) == 0 && text.size() > std::string(prefix).size() + 1 &&
      text.back() == '.') {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "row " << row << " is no \"" << prefix << "...\"\n"
                                       << dump(snap);
}

// Every character (not the blanks) of the row's first `width` columns has this colour and blink.
::testing::AssertionResult glyphsColoured(const ScreenSnapshot& snap, int row, int width,
                                          int foreground, bool blink) {
  for (int column = 1; column <= width; ++column) {
    const TextCell& cell = cellAt(snap, row, column);
    if (cell.glyph == U' ') continue;
    if (cell.foreground != foreground || cell.blink != blink || cell.background != 0) {
      return ::testing::AssertionFailure()
             << "row " << row << ", column " << column << " should be " << foreground << " on 0"
             << (blink ? " blinking" : "") << "\n"
             << dump(snap);
    }
  }
  return ::testing::AssertionSuccess();
}

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool hasEntry(const BoardDir& board, const std::string& dosName) {
  const std::vector<std::string> names = entries(board);
  return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
    return lowerCase(name) == lowerCase(dosName);
  });
}

// ---------------------------------------------------------------------------------------------
// Start-up stops: the configuration or the user file cannot be opened.

enum class Absence { kMissing, kReadOnly };

TEST(SkorvStartupTest, ConfigurationThatCannotBeOpenedAsksForInstall) {
  for (Absence absence : {Absence::kMissing, Absence::kReadOnly}) {
    SCOPED_TRACE(absence == Absence::kMissing ? "missing SKORV.CFG" : "read-only SKORV.CFG");
    BoardDir board;
    if (absence == Absence::kReadOnly) {
      writeFile(board, "SKORV.CFG", kConfig);
      makeReadOnly(board, "SKORV.CFG");
    }
    writeFile(board, "USER.CTL", threeUsers());

    const FinishedRun run = runSkorvInEach({&board, 1})[0];
    EXPECT_EQ(run.status, exitedWith(1));
    EXPECT_TRUE(showsOnly(run.screen, {"Please run INSTALL first"}));
    EXPECT_TRUE(glyphsColoured(run.screen, 1, 24, 7, false));
    EXPECT_EQ(run.screen.cursorRow, 2);
    EXPECT_EQ(run.screen.cursorColumn, 1);
    EXPECT_EQ(readFile(board, "USER.CTL"), threeUsers());
    EXPECT_EQ(readFile(board, "SKORV.CFG"),
              absence == Absence::kMissing ? std::nullopt : std::optional<std::string>(kConfig));
  }
}

TEST(SkorvStartupTest, UserFileThatCannotBeOpenedNamesTheMainDirectory) {
  for (Absence absence : {Absence::kMissing, Absence::kReadOnly}) {
    SCOPED_TRACE(absence == Absence::kMissing ? "missing USER.CTL" : "read-only USER.CTL");
    BoardDir board;
    writeFile(board, "SKORV.CFG", kConfig);
    if (absence == Absence::kReadOnly) {
      writeFile(board, "USER.CTL", threeUsers());
      makeReadOnly(board, "USER.CTL");
    }

    const FinishedRun run = runSkorvInEach({&board, 1})[0];
    EXPECT_EQ(run.status, exitedWith(1));
    EXPECT_TRUE(showsOnly(run.screen, {"      Unable to locate USER.CTL file",
                                       " please make sure that you are in the GT main directory"}));
    EXPECT_TRUE(glyphsColoured(run.screen, 1, 37, 12, true));
    EXPECT_TRUE(glyphsColoured(run.screen, 2, 55, 7, false));
    EXPECT_EQ(run.screen.cursorRow, 3);
    EXPECT_EQ(run.screen.cursorColumn, 1);
    if (absence == Absence::kReadOnly) {
      EXPECT_EQ(readFile(board, "USER.CTL"), threeUsers());
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Reads that cannot deliver a whole record: the failed-operation stop with 100.

struct ShortReadCase {
  const char* name;
  std::string config;
  std::string users;
  std::vector<std::string> rowsBefore;  // the screen above the runtime error line
};

TEST(SkorvStartupTest, ShortReadsStopWithRuntimeError100) {
  const std::string partial = threeUsers().substr(0, 2 * kUserSize + 50);
  const ShortReadCase cases[] = {
      {"10-byte SKORV.CFG", kConfig.substr(0, 10), threeUsers(), {}},
      {"empty USER.CTL", kConfig, "", {"WORKING............"}},
      {"USER.CTL of two records and 50 bytes", kConfig, partial, {"WORKING............"}},
  };
  BoardDir boards[std::size(cases)];
  for (size_t i = 0; i < std::size(cases); ++i) {
    writeFile(boards[i], "SKORV.CFG", cases[i].config);
    writeFile(boards[i], "USER.CTL", cases[i].users);
  }
  const std::vector<FinishedRun> runs = runSkorvInEach(boards);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const ShortReadCase& c = cases[i];
    const BoardDir& board = boards[i];
    const FinishedRun& run = runs[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run.status, exitedWith(100));
    const int errorRow = static_cast<int>(c.rowsBefore.size()) + 1;
    std::vector<std::string> rows = c.rowsBefore;
    rows.push_back(rowText(run.screen, errorRow));
    EXPECT_TRUE(isRuntimeError(run.screen, errorRow, 100));
    EXPECT_TRUE(showsOnly(run.screen, rows));
    EXPECT_EQ(readFile(board, "USER.CTL"), c.users);  // a stopped run leaves it untouched
    EXPECT_FALSE(hasEntry(board, "$$USER!.CTL"));
    EXPECT_FALSE(hasEntry(board, "USER.OLX"));
  }
}

// ---------------------------------------------------------------------------------------------
// A complete run with both automatic modes off.

TEST(SkorvStartupTest, CompleteRunLeavesOnlyItsLastLineAndTheUserFile) {
  const std::pair<const char*, const char*> spellings[] = {
      {"SKORV.CFG", "USER.CTL"},
      {"skorv.cfg", "user.ctl"},
      {"SKORV.cfg", "User.Ctl"},
  };
  BoardDir boards[std::size(spellings)];
  for (size_t i = 0; i < std::size(spellings); ++i) {
    writeFile(boards[i], spellings[i].first, kConfig);
    writeFile(boards[i], spellings[i].second, threeUsers());
  }
  const std::vector<FinishedRun> runs = runSkorvInEach(boards);
  for (size_t i = 0; i < std::size(spellings); ++i) {
    const auto& [configName, userName] = spellings[i];
    const BoardDir& board = boards[i];
    const FinishedRun& run = runs[i];
    SCOPED_TRACE(std::string(configName) + " and " + userName);
    EXPECT_EQ(run.status, exitedWith(0));
    EXPECT_TRUE(showsOnly(run.screen, {"SKORV NOW COMPLETE"}));
    EXPECT_TRUE(glyphsColoured(run.screen, 1, 18, 7, false));
    EXPECT_EQ(run.screen.cursorRow, 2);
    EXPECT_EQ(run.screen.cursorColumn, 1);
    EXPECT_EQ(readFile(board, userName), threeUsers());
    EXPECT_EQ(readFile(board, configName), kConfig);
    EXPECT_FALSE(hasEntry(board, "$$USER!.CTL"));
    EXPECT_FALSE(hasEntry(board, "USER.OLX"));
  }
}

// ---------------------------------------------------------------------------------------------
// Ctrl-C, typed (the terminal keeps ISIG on, so the kernel sends SIGINT) or sent as SIGINT.
//
// The break goes once skorv has put its terminal in raw mode, which it does after installing its
// Ctrl-Break handler; the title's 3-second pause lies between that and the record loop, so the
// break always arrives before the run could end. It is acted on at the next console write.
TEST(SkorvStartupTest, CtrlCEndsTheRunWith255) {
  const bool typedCases[] = {true, false};
  BoardDir boards[std::size(typedCases)];
  std::vector<PtyStart> starts;
  for (const BoardDir& board : boards) {
    writeFile(board, "SKORV.CFG", kConfig);
    writeFile(board, "USER.CTL", threeUsers());
    starts.push_back(startPty({.program = builtProgram("skorv"), .directory = board.path}));
  }
  for (size_t i = 0; i < std::size(typedCases); ++i) {
    SCOPED_TRACE(typedCases[i] ? "Ctrl-C typed" : "SIGINT sent");
    ASSERT_TRUE(starts[i].session) << starts[i].error;
    PtySession& session = *starts[i].session;
    ASSERT_TRUE(waitForRawMode(session, kProgramTimeout));
    if (typedCases[i]) {
      EXPECT_TRUE(sendKeys(session, "\x03"));
    } else {
      interrupt(session);
    }
  }
  PtySession* const sessions[] = {starts[0].session.get(), starts[1].session.get()};
  const std::vector<ExitStatus> statuses = waitForExitAll(sessions, kProgramTimeout);
  for (size_t i = 0; i < std::size(typedCases); ++i) {
    SCOPED_TRACE(typedCases[i] ? "Ctrl-C typed" : "SIGINT sent");
    PtySession& session = *sessions[i];
    EXPECT_EQ(statuses[i], exitedWith(255));
    const ScreenSnapshot snap = snapshot(session);
    // "^C" and a line end: the cursor starts the row below it.
    ASSERT_GE(snap.cursorRow, 2) << dump(snap);
    EXPECT_EQ(rowText(snap, snap.cursorRow - 1), "^C") << dump(snap);
    EXPECT_EQ(snap.cursorColumn, 1) << dump(snap);
    EXPECT_FALSE(screenContains(snap, "SKORV NOW COMPLETE")) << dump(snap);
    EXPECT_EQ(readFile(boards[i], "USER.CTL"), threeUsers());
    EXPECT_FALSE(hasEntry(boards[i], "$$USER!.CTL"));
  }
}

// ---------------------------------------------------------------------------------------------
// No terminal at all: plain lines on standard output, and the stop's line of the system log on
// standard error, for the mail of the cron job that ran it.

struct PlainCase {
  const char* name;
  bool config;
  std::string out;     // the lines, each ending "\n"
  std::string logged;  // after "skorv[PID]: DIRECTORY: stopped with exit code 1: ", its cause
};

// Equal apart from CR before LF, which a plain line may or may not keep.
std::string withoutCarriageReturns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

TEST(SkorvStartupTest, WithoutTerminalTheStopsArePlainLines) {
  const PlainCase cases[] = {
      {"missing SKORV.CFG", false, "Please run INSTALL first\n",
       "Please run INSTALL first: SKORV.CFG: there is no such file"},
      {"missing USER.CTL", true,
       "      Unable to locate USER.CTL file \n"
       " please make sure that you are in the GT main directory\n",
       "Unable to locate USER.CTL file: USER.CTL: there is no such file"},
  };
  for (const PlainCase& c : cases) {
    SCOPED_TRACE(c.name);
    BoardDir board;
    if (c.config) writeFile(board, "SKORV.CFG", kConfig);

    const NoTerminalRun run = runWithoutTerminal(
        {.program = builtProgram("skorv"), .directory = board.path}, std::nullopt, kProgramTimeout);
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.status, exitedWith(1));
    EXPECT_EQ(withoutCarriageReturns(run.out), c.out);
    const std::string logged =
        ": " + board.path.string() + ": stopped with exit code 1: " + c.logged + "\n";
    EXPECT_TRUE(run.err.starts_with("skorv[")) << run.err;
    EXPECT_TRUE(run.err.ends_with(logged)) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

}  // namespace
}  // namespace e2e
