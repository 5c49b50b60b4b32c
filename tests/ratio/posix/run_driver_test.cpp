// What the driver shows of the files it opens and writes: its own lines for the new user file and
// the reports, and the progress line, on a console and a title display held in memory.
#include "ratio/run_driver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "common/user_record.h"
#include "platform/graphics/graphics_memory_display.h"
#include "tests/support/console_snapshot.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/scripted_device.h"
#include "title/title_screen.h"

namespace skorv {
namespace {

using test_support::readWholeFile;
using test_support::ScratchDirectory;
using test_support::writeWholeFile;

using Rows = std::vector<std::string>;

struct Ended {
  int exitCode = -1;
  Screen screen;
};

// skorv over the current directory, the title shown on a display in memory.
Ended runHere(ScriptedDevice& device) {
  Console console = makeConsole(device.device());
  gfx::MemoryDisplay display;
  gfx::Graphics graphics = makeTitleGraphics(console);
  gfx::attachMemoryDisplay(graphics, display);
  Ended run;
  run.exitCode = runSkorv(console, std::move(graphics));
  flushConsole(console);
  run.screen = console.screen;
  return run;
}

// A board of one user with the given rules.
void putBoard(bool rewriting, const std::string& users = std::string(kUserRecordSize, '\0')) {
  ConfigRecord config;
  config.ratioKind = 'F';
  config.autoDowngrade = rewriting ? 1 : 0;
  const ConfigBytes bytes = encodeConfig(config);
  writeWholeFile("SKORV.CFG",
                 std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  writeWholeFile("USER.CTL", users);
}

TEST(RunDriver, SaysTheRewritingModeIsOnOnceTheNewUserFileIsMade) {
  ScratchDirectory board;
  putBoard(true);
  writeWholeFile("$$USER!.CTL", "left by a run that stopped");
  ScriptedDevice device;
  const Ended run = runHere(device);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(device.streamed.find("AUTODOWNGRADE MODE ACTIVATED\r\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("$$USER!.CTL"));
}

TEST(RunDriver, ANewUserFileThatCannotBeMadeStopsWithExitCodeOne) {
  for (bool asDirectory : {true, false}) {
    SCOPED_TRACE(asDirectory ? "a directory of that name" : "a read-only file of that name");
    ScratchDirectory board;
    putBoard(true);
    if (asDirectory) {
      std::filesystem::create_directory("$$USER!.CTL");
    } else {
      writeWholeFile("$$USER!.CTL", "read-only");
      ASSERT_EQ(chmod("$$USER!.CTL", 0444), 0);
    }
    ScriptedDevice device;
    const Ended run = runHere(device);
    EXPECT_EQ(run.exitCode, 1);
    const std::string message = "      Unable to OPEN USER.CTL file ";
    EXPECT_EQ(screenRows(run.screen, 0, 1), (Rows{message.substr(0, message.size() - 1), ""}));
    for (size_t x = 0; x < message.size(); ++x) {
      EXPECT_EQ(run.screen.at(static_cast<int>(x), 0).attr, 0x8C) << "column " << x;
    }
    EXPECT_EQ(run.screen.attribute, 7);
  }
}

// A report that cannot be made: its line, exit code 1, nothing run, neither report touched.
TEST(RunDriver, AReportThatCannotBeMadeHasItsOwnLine) {
  const struct {
    const char* blocked;
    const char* line;
  } cases[] = {
      {"SKORV.RPT", "ERROR OPEN REPORT FILE PLEASE CK AVAILABLE DISK SPACE"},
      {"SKORVOFF.RPT", "ERROR OPEN REPORT FILE # 2 PLEASE CK AVAILABLE DISK SPACE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blocked);
    ScratchDirectory board;
    putBoard(false);
    const bool first = c.blocked == std::string("SKORV.RPT");
    if (!first) writeWholeFile("SKORV.RPT", "last run's");
    std::filesystem::create_directory(c.blocked);
    ScriptedDevice device;
    const Ended run = runHere(device);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(screenRows(run.screen, 0, 1), (Rows{c.line, ""}));
    if (!first) {
      EXPECT_EQ(readWholeFile("SKORV.RPT"), "last run's");
    }
    for (const char* temporary : {"$$SKORV!.RPT", "$$SKOFF!.RPT"}) {
      EXPECT_FALSE(std::filesystem::exists(temporary)) << temporary;
    }
  }
}

// A Ctrl-Break that arrives as the line is shown ends the run as a break.
TEST(RunDriver, ACtrlBreakAtTheReportsLineEndsAsABreak) {
  ScratchDirectory board;
  putBoard(false);
  std::filesystem::create_directory("SKORV.RPT");
  ScriptedDevice device;
  device.breakPending = true;  // the report's line is the run's first write to the console
  const Ended run = runHere(device);
  EXPECT_EQ(run.exitCode, kBreakExitCode);
  EXPECT_EQ(screenRows(run.screen, 0, 0), Rows{"^C"});
}

// The progress line is written for every record, in white on black, blinking, at column 10 of
// row 3; a user file that ends in a partial record stops the loop after the first.
TEST(RunDriver, EveryRecordOfARewritingRunRewritesTheProgressLine) {
  ScratchDirectory board;
  putBoard(true, std::string(kUserRecordSize + 10, '\0'));
  ScriptedDevice device;
  const Ended run = runHere(device);
  EXPECT_EQ(run.exitCode, 100);
  const std::string progress = "WRITING RECORD......";
  const std::vector<std::string> rows = screenRows(run.screen);
  EXPECT_EQ(rows[2], std::string(9, ' ') + progress);
  EXPECT_EQ(run.screen.at(9, 2).attr, 0x8F);
  EXPECT_EQ(readWholeFile("USER.CTL"), std::string(kUserRecordSize + 10, '\0'));
}

}  // namespace
}  // namespace skorv
