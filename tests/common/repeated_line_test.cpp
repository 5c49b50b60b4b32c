// A repeated line against the plain moveCursor and writeLine it stands for: whatever happens
// between two writes, both leave the same screen, device calls and break state.
#include "common/repeated_line.h"

#include <gtest/gtest.h>

#include <string>

#include "common/console.h"
#include "tests/support/console_snapshot.h"
#include "tests/support/scripted_device.h"

namespace skorv {
namespace {

struct RepeatCase {
  const char* name;
  int x;
  int y;
  std::string text;
  void (*between)(Console&);  // after the first write and again after the second
  bool stream = false;        // the device shows a stream of text
};

// A console on its own scripted device, with or without the stream.
struct Side {
  ScriptedDevice device;
  Console console;

  // `reports`: the device tells the console its signals and what it shows, as a terminal does.
  explicit Side(bool stream, bool reports = false)
      : console(makeConsole(deviceOf(device, stream, reports))) {}

  static ConsoleDevice deviceOf(ScriptedDevice& device, bool stream, bool reports) {
    device.reportsShown = reports;
    ConsoleDevice d = device.device();
    if (!stream) d.stream = nullptr;
    return d;
  }
};

void expectSame(const Side& a, const Side& b) {
  EXPECT_EQ(screenRows(a.console.screen), screenRows(b.console.screen));
  EXPECT_TRUE(a.console.screen.cells == b.console.screen.cells) << "attributes differ";
  EXPECT_EQ(cursorOf(a.console.screen), cursorOf(b.console.screen));
  EXPECT_EQ(a.console.screen.attribute, b.console.screen.attribute);
  EXPECT_EQ(a.device.presents, b.device.presents);
  EXPECT_EQ(a.device.damagedRowsShown, b.device.damagedRowsShown);
  EXPECT_EQ(a.device.streamed, b.device.streamed);
  EXPECT_EQ(a.device.beeps, b.device.beeps);
  EXPECT_EQ(a.console.broken, b.console.broken);
}

void nothing(Console&) {}

TEST(RepeatedLine, LeavesWhatMoveCursorAndWriteLineLeave) {
  const RepeatCase cases[] = {
      {"unchanged", 10, 3, "WRITING RECORD......", nothing},
      {"streamed", 10, 3, "WRITING RECORD......", nothing, true},
      {"on the last row, scrolling each time", 10, 25, "WRITING", nothing},
      {"ending in the last column", 74, 3, "WRITING", nothing},
      {"as wide as the screen", 1, 3, std::string(80, 'w'), nothing},
      {"with a bell inside", 10, 3, "WRIT\aING", nothing},
      {"empty", 10, 3, "", nothing},
      {"outside the window", 81, 3, "WRITING", nothing},
      {"one cell overwritten", 10, 3, "WRITING",
       [](Console& c) {
         moveCursor(c, 12, 3);
         writeText(c, "x");
       }},
      {"the same cell written again unchanged", 10, 3, "WRITING",
       [](Console& c) {
         moveCursor(c, 10, 3);
         writeText(c, "W");
       }},
      {"another text elsewhere", 10, 3, "WRITING",
       [](Console& c) { writeLine(c, "SOMETHING ELSE"); }},
      {"another colour", 10, 3, "WRITING", [](Console& c) { setForeground(c, 14); }},
      {"a window moved", 10, 3, "WRITING", [](Console& c) { setWindow(c, 3, 2, 60, 20); }},
      {"a window narrower than the line", 10, 3, "WRITING",
       [](Console& c) { setWindow(c, 1, 1, 14, 25); }},
      {"the window cleared", 10, 3, "WRITING", [](Console& c) { clearWindow(c); }},
  };
  for (const RepeatCase& c : cases) {
    for (const bool reports : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (reports ? ", on a reporting device" : ""));
      Side repeated(c.stream, reports);
      Side plain(c.stream, reports);
      RepeatedLine line(c.x, c.y, c.text);
      for (Side* side : {&repeated, &plain}) setForeground(side->console, 143);
      for (int turn = 0; turn < 4; ++turn) {
        line.write(repeated.console);
        moveCursor(plain.console, c.x, c.y);
        writeLine(plain.console, c.text);
        expectSame(repeated, plain);
        if (turn == 0 || turn == 1) {
          c.between(repeated.console);
          c.between(plain.console);
        }
      }
    }
  }
}

// A Ctrl-Break noticed at a repeated write is echoed where the line starts, as after moveCursor,
// and the console is broken from then on.
TEST(RepeatedLine, ACtrlBreakAtARepeatIsEchoedWhereTheLineStarts) {
  for (const bool reports : {false, true}) {
    SCOPED_TRACE(reports ? "on a reporting device" : "on a device that is asked");
    Side repeated(false, reports);
    Side plain(false, reports);
    RepeatedLine line(10, 3, "WRITING RECORD......");
    for (int turn = 0; turn < 3; ++turn) {
      if (turn == 2) {
        repeated.device.sendBreak();
        plain.device.sendBreak();
      }
      line.write(repeated.console);
      moveCursor(plain.console, 10, 3);
      writeLine(plain.console, "WRITING RECORD......");
      expectSame(repeated, plain);
    }
    EXPECT_TRUE(repeated.console.broken);
    EXPECT_EQ(screenRows(repeated.console.screen, 2, 3),
              (std::vector<std::string>{"         ^CITING RECORD......", ""}));
  }
}

}  // namespace
}  // namespace skorv
