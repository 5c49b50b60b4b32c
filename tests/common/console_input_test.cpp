// Key reading, echoed line input with its editing keys, pauses, and Ctrl-Break.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/console.h"
#include "tests/support/console_snapshot.h"
#include "tests/support/scripted_device.h"

namespace skorv {
namespace {

using Rows = std::vector<std::string>;

// `dev` must stay declared before `console`, whose initializer calls it; members are initialized
// in declaration order.
struct ConsoleInput : testing::Test {
  ScriptedDevice dev;
  Console console = makeConsole(dev.device());
};

// An extended key reaches the caller as two separate reads, first 0 and then its scan code, here
// 65. None of the four bytes is echoed, so the cursor stays in column 7 after "prompt".
TEST_F(ConsoleInput, ReadKeyPassesBytesWithoutEchoAndShowsTheScreenFirst) {
  dev.keys = {0, 65, 'x', 0xE9};  // F7, then two characters
  writeText(console, "prompt");
  const int shownBefore = dev.presentsNow;
  EXPECT_EQ(readKey(console), 0);
  EXPECT_EQ(dev.presentsNow, shownBefore + 1);
  EXPECT_EQ(readKey(console), 65);
  EXPECT_EQ(readKey(console), 'x');
  EXPECT_EQ(readKey(console), 0xE9);
  EXPECT_EQ(screenRows(console.screen, 0, 1), (Rows{"prompt", ""}));
  EXPECT_EQ(cursorOf(console.screen), (CursorAt{7, 1}));
  EXPECT_FALSE(console.broken);
}

// `result` and `row` differ once a line is wider than the screen: 126 bytes are returned, but the
// first row shows 80.
struct LineCase {
  std::string name;
  std::string keys;
  std::string result;
  std::string row;  // the first screen row afterwards, trailing blanks removed
};

// Builds the input byte by byte so that it can hold a 0; a string made from a plain literal would
// end there.
std::string keys(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// The previous line acts as a template indexed by the current length. Ctrl-D copies one byte:
// after "HX" the length is 2, so it adds the template's third byte and gives "HXL". Ctrl-F copies
// the rest: "HEY" is followed by "LO WORLD". Once the line is as long as the template, neither
// adds anything.
TEST_F(ConsoleInput, ReadLineEditing) {
  // Four bytes more than a line holds. The surplus is dropped without a beep, so one backspace
  // afterwards leaves 125 bytes and room for the "y".
  const std::string x130(130, 'x');
  const LineCase cases[] = {
      {"plain", "abc\r", "abc", "abc"},
      {"backspace", "abc\bd\r", "abd", "abd"},
      {"ctrl-s", "abc\x13\x13z\r", "az", "az"},
      {"backspace on empty", "\b\x13q\r", "q", "q"},
      {"esc", "abc\x1bxy\r", "xy", "xy"},
      {"ctrl-a", "abc\x01xy\r", "xy", "xy"},
      {"ctrl-d twice", "\x04\x04\r", "HE", "HE"},
      {"ctrl-d at the current length", "HX\x04\r", "HXL", "HXL"},
      {"ctrl-f", "\x06\r", "HELLO WORLD", "HELLO WORLD"},
      {"ctrl-f after typing", "HEY\x06\r", "HEYLO WORLD", "HEYLO WORLD"},
      {"previous line used up", "HELLO WORLD!\x04\x06\r", "HELLO WORLD!", "HELLO WORLD!"},
      {"extended key with a printable scan code", keys({'a', 0, 'H', 0, 59, 'b', 13}), "ab", "ab"},
      {"other control bytes", keys({'a', 2, 7, 9, 10, 12, 31, 'b', 13}), "ab", "ab"},
      {"bytes 127 and above", "\x7f\xe9\xff\r", "\x7f\xe9\xff", "\x7f\xe9\xff"},
      {"126 bytes at most", x130 + "\r", std::string(126, 'x'), std::string(80, 'x')},
      {"room again after backspace", x130 + "\by\r", std::string(125, 'x') + "y",
       std::string(80, 'x')},
  };
  for (const LineCase& c : cases) {
    // Each case needs its own console because readLine replaces the template with the line just
    // read.
    ScriptedDevice d;
    Console con = makeConsole(d.device());
    con.previousLine = "HELLO WORLD";
    d.type(c.keys);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readLine(con), c.result);
    EXPECT_EQ(screenRows(con.screen, 0, 0), (Rows{c.row}));
    EXPECT_EQ(con.previousLine, c.result);
    EXPECT_EQ(d.beeps, 0);
    EXPECT_FALSE(con.broken);
  }
}

// 126 bytes fill one row of 80 and 46 cells of the next; the line end then puts the cursor on row
// 3.
TEST_F(ConsoleInput, ReadLineLongerThanARowWrapsAndEndsOnTheNextLine) {
  dev.type(std::string(126, 'x') + "\r");
  EXPECT_EQ(readLine(console), std::string(126, 'x'));
  EXPECT_EQ(screenRows(console.screen, 0, 2),
            (Rows{std::string(80, 'x'), std::string(46, 'x'), ""}));
  EXPECT_EQ(cursorOf(console.screen), (CursorAt{1, 3}));
}

// The 80th byte has already moved the cursor to row 2, so the backspace has to return to column 80
// of row 1. The "y" fills that cell and wraps again, which is why Enter ends on row 3. The stream
// still gets the usual backspace, blank, backspace.
TEST_F(ConsoleInput, BackspaceAfterAWrapGoesBackToThePreviousRowsLastColumn) {
  dev.type(std::string(80, 'x'));
  dev.type("\b");
  dev.type("y\r");
  EXPECT_EQ(readLine(console), std::string(79, 'x') + "y");
  EXPECT_EQ(screenRows(console.screen, 0, 1), (Rows{std::string(79, 'x') + "y", ""}));
  EXPECT_EQ(cursorOf(console.screen), (CursorAt{1, 3}));
  EXPECT_EQ(dev.streamed, std::string(80, 'x') + "\b \by\r\n");
}

// Columns 71 to 80 take the ten bytes, and the scroll lifts them to row 24. The erasing must
// follow them there: two go, eight remain, and the line end returns to row 25 without another
// scroll.
TEST_F(ConsoleInput, BackspaceAfterTheEchoScrolledTheScreen) {
  moveCursor(console, 71, 25);
  dev.type(std::string(10, 'x'));  // the tenth byte fills the bottom-right cell and scrolls
  dev.type("\b\b\r");
  EXPECT_EQ(readLine(console), std::string(8, 'x'));
  EXPECT_EQ(screenRows(console.screen, 23, 24), (Rows{std::string(70, ' ') + "xxxxxxxx", ""}));
  EXPECT_EQ(cursorOf(console.screen), (CursorAt{1, 25}));
}

// With eight cells for ten letters, the window holds "efgh" and "ij" when Esc arrives. Only six
// letters can be erased on the screen, yet the whole line is dropped from the buffer, so the
// result is "Q" alone.
TEST_F(ConsoleInput, EraseStopsAtTheWindowsUpperLeftWhenTheLineScrolledAway) {
  setWindow(console, 1, 1, 4, 2);  // two rows of four cells
  dev.type("abcdefghij");          // the window scrolls "abcd" away
  dev.type("\x1b");                // erases "j" to "e", then stops at the upper-left
  dev.type("Q\r");
  EXPECT_EQ(readLine(console), "Q");
  EXPECT_EQ(screenRows(console.screen, 0, 1), (Rows{"Q", ""}));
  EXPECT_EQ(cursorOf(console.screen), (CursorAt{1, 2}));
}

// Two typed bytes and the template's 124 bytes from the third on come to exactly 126, the most a
// line holds.
TEST_F(ConsoleInput, CtrlFCopiesOnlyAsMuchAsTheLineHasRoomFor) {
  console.previousLine = std::string(126, 'p');
  dev.type("ab\x06\r");
  EXPECT_EQ(readLine(console), "ab" + std::string(124, 'p'));
}

// All three lines are typed ahead. The second is copied whole with Ctrl-F and becomes the template
// in its turn, from which three Ctrl-D take "fir".
TEST_F(ConsoleInput, EachLineBecomesTheTemplateForTheNext) {
  dev.type("first\r\x06\r\x04\x04\x04\r");
  EXPECT_EQ(readLine(console), "first");
  EXPECT_EQ(readLine(console), "first");
  EXPECT_EQ(readLine(console), "fir");
  EXPECT_EQ(screenRows(console.screen, 0, 3), (Rows{"first", "first", "fir", ""}));
}

// Only the first byte is returned, but the whole line is consumed and kept as the template.
TEST_F(ConsoleInput, ReadLineCharGivesTheFirstByte) {
  dev.type("yes\r");
  EXPECT_EQ(readLineChar(console), 'y');
  EXPECT_EQ(console.previousLine, "yes");
}

// The first call consumes two lines, the empty one and "discarded", which is still echoed. The
// second call therefore starts at "n".
TEST_F(ConsoleInput, ReadLineCharOnAnEmptyLineGives13AndDiscardsOneMoreLine) {
  dev.type("\rdiscarded\rn\r");
  EXPECT_EQ(readLineChar(console), 13);
  EXPECT_EQ(readLineChar(console), 'n');
  EXPECT_EQ(screenRows(console.screen, 0, 3), (Rows{"", "discarded", "n", ""}));
}

TEST_F(ConsoleInput, PauseShowsTheScreenThenSleeps) {
  writeText(console, "wait");
  const int shownBefore = dev.presentsNow;
  pause(console, 1500);
  pause(console, 3000);
  EXPECT_EQ(dev.sleeps, (std::vector<int>{1500, 3000}));
  EXPECT_EQ(dev.presentsNow, shownBefore + 2);
}

// Every operation after a Ctrl-Break does nothing.
void expectBrokenConsoleIsInert(Console& console, ScriptedDevice& dev) {
  // Callers must arrive with no keys queued and no sleeps recorded, since the checks below count
  // both from zero.
  const Screen before = console.screen;
  const std::string streamed = dev.streamed;
  const std::string previous = console.previousLine;
  // Five bytes that have to be still queued at the end, which shows that the three reads never
  // reached the device.
  dev.type("more\r");
  writeText(console, "x");
  writeLine(console, "y");
  clearWindow(console);
  setWindow(console, 2, 2, 5, 5);
  moveCursor(console, 3, 3);
  setForeground(console, 140);
  setBackground(console, 2);
  restoreNormalAttribute(console);
  pause(console, 100);
  flushConsole(console);
  EXPECT_EQ(readKey(console), 0);
  EXPECT_EQ(readLine(console), "");
  EXPECT_EQ(readLineChar(console), 0);
  EXPECT_EQ(console.screen.cells, before.cells);
  EXPECT_EQ(cursorOf(console.screen), cursorOf(before));
  EXPECT_EQ(console.screen.attribute, before.attribute);
  EXPECT_EQ(console.screen.window.left, before.window.left);
  EXPECT_EQ(console.screen.window.bottom, before.window.bottom);
  EXPECT_EQ(dev.streamed, streamed);
  EXPECT_EQ(console.previousLine, previous);
  EXPECT_TRUE(dev.sleeps.empty());
  EXPECT_EQ(dev.keys.size(), 5u);  // nothing more was read
  EXPECT_EQ(breakOutcome(console).exitCode, 255);
}

// The break is seen before the first byte, so none of the new text appears and "^C" lands right
// after "ab". Keys typed ahead are thrown away with it.
TEST_F(ConsoleInput, CtrlBreakAtAWriteShowsCaretCAndBreaksTheConsole) {
  writeText(console, "ab");
  dev.type("typed ahead");
  dev.breakPending = true;
  writeText(console, "never shown");
  EXPECT_TRUE(console.broken);
  EXPECT_EQ(screenRows(console.screen, 0, 1), (Rows{"ab^C", ""}));
  EXPECT_EQ(cursorOf(console.screen), (CursorAt{1, 2}));
  EXPECT_EQ(dev.streamed, "ab^C\r\n");
  EXPECT_EQ(dev.discards, 1);
  EXPECT_TRUE(dev.keys.empty());
  EXPECT_GE(dev.presentsNow, 1);
  expectBrokenConsoleIsInert(console, dev);
}

// The key before the break is delivered normally; the two behind it are lost.
TEST_F(ConsoleInput, CtrlBreakAtAKeyReadDiscardsTheTypedKeys) {
  dev.keys = {'a', ScriptedDevice::kCtrlBreak, 'b', 'c'};
  EXPECT_EQ(readKey(console), 'a');
  EXPECT_EQ(readKey(console), 0);
  EXPECT_TRUE(console.broken);
  EXPECT_TRUE(dev.keys.empty());
  EXPECT_EQ(screenRows(console.screen, 0, 0), (Rows{"^C"}));
  expectBrokenConsoleIsInert(console, dev);
}

// The unfinished "ab" is neither returned nor made the template, which stays "old".
TEST_F(ConsoleInput, CtrlBreakDuringReadLineReturnsEmpty) {
  console.previousLine = "old";
  dev.type("ab");
  dev.keys.push_back(ScriptedDevice::kCtrlBreak);
  dev.type("c\r");
  EXPECT_EQ(readLine(console), "");
  EXPECT_TRUE(console.broken);
  EXPECT_EQ(console.previousLine, "old");
  EXPECT_EQ(screenRows(console.screen, 0, 1), (Rows{"ab^C", ""}));
  expectBrokenConsoleIsInert(console, dev);
}

TEST_F(ConsoleInput, CtrlBreakWhileWaitingForAKeyIsActedOnAtTheNextOperation) {
  dev.keys = {ScriptedDevice::kCtrlBreak};
  dev.type("k");
  // the device was already waiting when the break came: the key arrives, the break stays pending
  ASSERT_EQ(dev.device().readKey(&dev), 'k');
  // The direct device read bypassed the console, so this write is its first chance to notice the
  // pending break.
  writeText(console, "x");
  EXPECT_TRUE(console.broken);
  EXPECT_EQ(screenRows(console.screen, 0, 0), (Rows{"^C"}));
}

// The keys run out before a carriage return, and the partial line is dropped just as at a break.
TEST_F(ConsoleInput, EndOfInputActsAsCtrlBreak) {
  dev.type("ab");
  EXPECT_EQ(readLine(console), "");
  EXPECT_TRUE(console.broken);
  EXPECT_EQ(screenRows(console.screen, 0, 1), (Rows{"ab^C", ""}));
  EXPECT_EQ(dev.streamed, "ab^C\r\n");
  EXPECT_EQ(dev.discards, 1);
  expectBrokenConsoleIsInert(console, dev);
}

TEST_F(ConsoleInput, EndOfInputAtReadKeyAndAfterAnExtendedKeysFirstByte) {
  // The second input is a lone 0, the first half of an extended key; the line input goes on to
  // fetch the scan code and meets the end there.
  for (const std::string& input : {std::string(), std::string(1, '\0')}) {
    ScriptedDevice d;
    Console con = makeConsole(d.device());
    d.type(input);
    if (input.empty()) {
      EXPECT_EQ(readKey(con), 0);
    } else {
      EXPECT_EQ(readLineChar(con), 0);
    }
    EXPECT_TRUE(con.broken);
    EXPECT_EQ(screenRows(con.screen, 0, 0), (Rows{"^C"}));
    EXPECT_EQ(breakOutcome(con).exitCode, 255);
  }
}

// Output still reaches the screen model without a device to show it; only the read needs one and
// breaks the console.
TEST_F(ConsoleInput, ADeviceWithoutAnyFunctionsIsEndOfInput) {
  Console con = makeConsole(ConsoleDevice{});
  writeText(con, "hi");
  EXPECT_EQ(readKey(con), 0);
  EXPECT_TRUE(con.broken);
  EXPECT_EQ(screenRows(con.screen, 0, 0), (Rows{"hi^C"}));
}

}  // namespace
}  // namespace skorv
