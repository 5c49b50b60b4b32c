// The failed-operation stop on the console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/console.h"
#include "tests/support/console_snapshot.h"
#include "tests/support/scripted_device.h"

namespace skorv {
namespace {

using Rows = std::vector<std::string>;

// `line` is the whole expected message without its line end; the number in it is padded to three
// digits, so error 2 appears as 002.
struct StopCase {
  int error;
  std::string operation;
  std::string file;
  std::string line;
};

TEST(FailedOperation, WritesTheRuntimeErrorLineAndExitsWithTheErrorNumber) {
  const StopCase cases[] = {
      {2, "read", "USER.CTL", "Runtime error 002 at read USER.CTL."},
      {101, "write", "$$USER!.CTL", "Runtime error 101 at write $$USER!.CTL."},
      {162, "close", "SKORV.RPT", "Runtime error 162 at close SKORV.RPT."},
  };
  for (const StopCase& c : cases) {
    ScriptedDevice dev;
    Console console = makeConsole(dev.device());
    // Left without a line end, so the message has to continue in column 11 of the same row.
    writeText(console, "WORKING...");
    // Taken after the first write, so the difference below counts the presents of failedOperation
    // alone.
    const int shownNow = dev.presentsNow;
    const Outcome outcome = failedOperation(console, c.error, c.operation, c.file);
    SCOPED_TRACE(c.line);
    EXPECT_EQ(outcome.exitCode, c.error);
    EXPECT_EQ(screenRows(console.screen, 0, 1), (Rows{"WORKING..." + c.line, ""}));
    EXPECT_EQ(cursorOf(console.screen), (CursorAt{1, 2}));
    EXPECT_EQ(dev.streamed, "WORKING..." + c.line + "\r\n");
    EXPECT_EQ(dev.presentsNow, shownNow + 2);  // before and after the line
    EXPECT_FALSE(console.broken);
  }
}

// The break is noticed before the message is written: the row holds only "^C", and the break's
// exit code takes the place of 101.
TEST(FailedOperation, APendingCtrlBreakEndsTheProgramAsABreak) {
  ScriptedDevice dev;
  Console console = makeConsole(dev.device());
  dev.breakPending = true;
  const Outcome outcome = failedOperation(console, 101, "write", "SKORV.bbs");
  EXPECT_EQ(outcome.exitCode, kBreakExitCode);
  EXPECT_EQ(screenRows(console.screen, 0, 1), (Rows{"^C", ""}));
}

}  // namespace
}  // namespace skorv
