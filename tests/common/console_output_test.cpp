// The screen model under console output: windows, cursor, wrap, scroll, colours, control bytes
// and damage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/console.h"
#include "platform/screen/screen_model.h"
#include "tests/support/console_snapshot.h"
#include "tests/support/scripted_device.h"

namespace skorv {
namespace {

using Rows = std::vector<std::string>;

struct ConsoleOutput : testing::Test {
  ScriptedDevice dev;
  Console console = makeConsole(dev.device());
};

// Clearing the blink bit turns 0x9E into 0x1E. The window's edges are stored from 0 and inclusive,
// while cursorOf counts from 1.
TEST_F(ConsoleOutput, StartsBlankInTheStartupAttributeWithoutBlink) {
  ScriptedDevice d;
  const Console c = makeConsole(d.device(), 0x9E);  // yellow on blue, blinking
  EXPECT_EQ(c.screen.startupAttribute, 0x1E);
  EXPECT_EQ(c.screen.attribute, 0x1E);
  // ASSERT ends the test at the first wrong cell instead of reporting up to 2000 of them.
  for (const Cell& cell : c.screen.cells) ASSERT_EQ(cell, (Cell{' ', 0x1E}));
  EXPECT_EQ(c.screen.window.left, 0);
  EXPECT_EQ(c.screen.window.top, 0);
  EXPECT_EQ(c.screen.window.right, 79);
  EXPECT_EQ(c.screen.window.bottom, 24);
  EXPECT_EQ(cursorOf(c.screen), (CursorAt{1, 1}));
  EXPECT_FALSE(c.broken);
  EXPECT_EQ(breakOutcome(c).exitCode, Outcome::proceed().exitCode);
}

// The wrap happens with the 80th byte and does not wait for the 81st.
TEST_F(ConsoleOutput, TextAsWideAsTheScreenLeavesTheCursorAtTheNextRowsStart) {
  writeText(console, std::string(80, 'x'));
  EXPECT_EQ(screenRows(console.screen, 0, 1), (Rows{std::string(80, 'x'), ""}));
  EXPECT_EQ(cursorOf(console.screen), (CursorAt{1, 2}));
}

// The window spans columns 11 to 20, so ten bytes fill its row and the next one starts in column
// 11, not column 1. cursorOf gives screen positions whatever the window is.
TEST_F(ConsoleOutput, TextAsWideAsAWindowLeavesTheCursorAtItsNextRowsStart) {
  setWindow(console, 11, 3, 20, 5);
  writeText(console, "0123456789");
  EXPECT_EQ(cursorOf(console.screen), (CursorAt{11, 4}));
  writeText(console, "abc");
  EXPECT_EQ(screenRows(console.screen, 2, 3), (Rows{"          0123456789", "          abc"}));
}

// 79 bytes leave the cursor on the last cell with nothing scrolled; the 80th both fills the cell
// and scrolls, moving "second" to the top row.
TEST_F(ConsoleOutput, WritingTheBottomRightCellScrollsAtOnce) {
  writeText(console, "first\r\nsecond");
  moveCursor(console, 1, 25);
  writeText(console, std::string(79, 'z'));
  EXPECT_EQ(cursorOf(console.screen), (CursorAt{80, 25}));
  EXPECT_EQ(screenRows(console.screen, 0, 0), (Rows{"first"}));

  setBackground(console, 1);  // the new bottom row is blank in the current attribute
  writeText(console, "!");
  EXPECT_EQ(cursorOf(console.screen), (CursorAt{1, 25}));
  EXPECT_EQ(screenRows(console.screen, 0, 0), (Rows{"second"}));
  EXPECT_EQ(screenRows(console.screen, 23, 24), (Rows{std::string(79, 'z') + "!", ""}));
  // The scrolled row keeps its own attributes: 79 cells in 0x07 and the "!" in 0x17. The new
  // bottom row is 0x17 throughout.
  EXPECT_EQ(attributeRows(console.screen, {{0x07, ' '}, {0x17, 'B'}}, 23, 24),
            (Rows{std::string(79, ' ') + "B", std::string(80, 'B')}));
}

// Every row of the screen filled with its own letter, 'A' for the first.
void fillRowsWithLetters(Screen& screen) {
  // Sets the cells directly, because writing a full screen as text would scroll at the last cell.
  // The attributes stay as they are.
  for (int y = 0; y < Screen::kHeight; ++y) {
    for (int x = 0; x < Screen::kWidth; ++x) {
      setCell(screen, x, y, Cell{static_cast<uint8_t>('A' + y), screen.at(x, y).attr});
    }
  }
}

// The window has three rows of ten cells and the text 32 bytes. The 30th byte fills the last cell
// and scrolls the row of "a" out, so "dd" starts the bottom row and the cursor ends in column 13.
// Rows B and F and the columns on both sides keep their letters and attributes.
TEST_F(ConsoleOutput, ScrollingInsideAWindowLeavesTheCellsOutsideAlone) {
  fillRowsWithLetters(console.screen);
  setWindow(console, 11, 3, 20, 5);
  setBackground(console, 1);
  writeText(console, "aaaaaaaaaabbbbbbbbbbccccccccccdd");
  const auto row = [](char letter, const std::string& inside) {
    return std::string(10, letter) + inside + std::string(60, letter);
  };
  EXPECT_EQ(screenRows(console.screen, 1, 5),
            (Rows{std::string(80, 'B'), row('C', "bbbbbbbbbb"), row('D', "cccccccccc"),
                  row('E', "dd        "), std::string(80, 'F')}));
  const std::string inside = std::string(10, '.') + "BBBBBBBBBB" + std::string(60, '.');
  EXPECT_EQ(attributeRows(console.screen, {{0x07, '.'}, {0x17, 'B'}}, 1, 5),
            (Rows{std::string(80, '.'), inside, inside, inside, std::string(80, '.')}));
  EXPECT_EQ(cursorOf(console.screen), (CursorAt{13, 5}));
}

TEST_F(ConsoleOutput, ClearWindowBlanksOnlyTheWindowInTheCurrentAttribute) {
  // Filled directly, so that a cell cleared outside the window would show as a missing "#".
  console.screen.cells.fill(Cell{'#', 0x07});
  setWindow(console, 3, 2, 6, 3);
  moveCursor(console, 2, 2);
  setForeground(console, 14);
  setBackground(console, 4);
  clearWindow(console);
  EXPECT_EQ(screenRows(console.screen, 0, 3),
            (Rows{std::string(80, '#'), "##    " + std::string(74, '#'),
                  "##    " + std::string(74, '#'), std::string(80, '#')}));
  EXPECT_EQ(attributeRows(console.screen, {{0x07, '.'}, {0x4E, 'Y'}}, 1, 2),
            (Rows{"..YYYY" + std::string(74, '.'), "..YYYY" + std::string(74, '.')}));
  // The cursor was on the window's second row and column; clearing takes it back to the upper-left
  // corner, (3,2) on the screen.
  EXPECT_EQ(cursorOf(console.screen), (CursorAt{3, 2}));
}

// Corners as the caller gives them, counted from 1 and inclusive; the expected window below is one
// less in each value.
struct WindowCase {
  int x1, y1, x2, y2;
  bool accepted;
};

// A refused window must leave both the old window and the cursor alone. The cursor starts at (4,5)
// inside a window whose corner is (2,3), which is (5,7) on the screen. An accepted window moves it
// to the new upper-left corner. A window of a single cell is accepted.
TEST_F(ConsoleOutput, SetWindowTakesOnlyCornersOnTheScreenInOrder) {
  const WindowCase cases[] = {
      {1, 1, 80, 25, true},  {1, 1, 1, 1, true},    {80, 25, 80, 25, true}, {5, 7, 5, 20, true},
      {0, 1, 80, 25, false}, {1, 0, 80, 25, false}, {1, 1, 81, 25, false},  {1, 1, 80, 26, false},
      {6, 1, 5, 25, false},  {1, 8, 80, 7, false},  {-3, -3, 2, 2, false},  {81, 26, 81, 26, false},
  };
  for (const WindowCase& c : cases) {
    ScriptedDevice d;
    Console con = makeConsole(d.device());
    setWindow(con, 2, 3, 40, 12);
    moveCursor(con, 4, 5);
    setWindow(con, c.x1, c.y1, c.x2, c.y2);
    const Rect& w = con.screen.window;
    const Rect expected =
        c.accepted ? Rect{c.x1 - 1, c.y1 - 1, c.x2 - 1, c.y2 - 1} : Rect{1, 2, 39, 11};
    const CursorAt cursor = c.accepted ? CursorAt{c.x1, c.y1} : CursorAt{5, 7};
    SCOPED_TRACE(testing::Message()
                 << "setWindow " << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2);
    EXPECT_EQ(w.left, expected.left);
    EXPECT_EQ(w.top, expected.top);
    EXPECT_EQ(w.right, expected.right);
    EXPECT_EQ(w.bottom, expected.bottom);
    EXPECT_EQ(cursorOf(con.screen), cursor);
  }
}

struct MoveCase {
  int x, y;
  CursorAt expected;  // screen position; the start (11,3) when the move is ignored
};

// The window is ten columns by three rows with its corner at (11,3), so (4,2) means (14,4) on the
// screen. Column 11 and row 4 are the first positions outside; such a move is dropped whole, not
// clamped to the edge.
TEST_F(ConsoleOutput, MoveCursorIsWindowRelativeAndIgnoredOutsideTheWindow) {
  const MoveCase cases[] = {
      {1, 1, {11, 3}},  {10, 3, {20, 5}}, {4, 2, {14, 4}},  {0, 1, {11, 3}},   {1, 0, {11, 3}},
      {11, 1, {11, 3}}, {1, 4, {11, 3}},  {-1, 2, {11, 3}}, {80, 25, {11, 3}},
  };
  for (const MoveCase& c : cases) {
    ScriptedDevice d;
    Console con = makeConsole(d.device());
    setWindow(con, 11, 3, 20, 5);
    moveCursor(con, c.x, c.y);
    EXPECT_EQ(cursorOf(con.screen), c.expected) << "moveCursor " << c.x << "," << c.y;
  }
}

enum class ColourOp { kForeground, kBackground, kRestore };

// In an attribute byte bit 7 is blink, bits 4 to 6 the background and bits 0 to 3 the foreground.
// `value` has no effect for kRestore.
struct ColourCase {
  uint8_t before;
  ColourOp op;
  int value;
  uint8_t after;
};

// Setting the foreground also decides the blink. 132 is above 15 and leaves 4 modulo 16, so 0x17
// becomes 0x94; 7 is not above 15, so 0x9C becomes 0x17. Setting the background changes bits 4 to
// 6 alone: 6 turns 0x8C into 0xEC.
TEST_F(ConsoleOutput, ColourRules) {
  const ColourCase cases[] = {
      {0x17, ColourOp::kForeground, 132, 0x94},  // red blinking, blue kept
      {0x07, ColourOp::kForeground, 140, 0x8C},  // light red blinking
      {0x47, ColourOp::kForeground, 143, 0xCF},  // white blinking on red
      {0x9C, ColourOp::kForeground, 7, 0x17},    // light grey: blink off, background kept
      {0x1E, ColourOp::kForeground, 15, 0x1F},
      {0x1E, ColourOp::kForeground, 16, 0x90},  // above 15 blinks: 16 is black blinking
      {0x07, ColourOp::kBackground, 9, 0x17},   // 9 mod 8 is blue
      {0x8C, ColourOp::kBackground, 6, 0xEC},   // blink and foreground kept
      {0x4E, ColourOp::kBackground, 0, 0x0E},
      {0x9F, ColourOp::kRestore, 0, 0x07},
  };
  for (const ColourCase& c : cases) {
    ScriptedDevice d;
    Console con = makeConsole(d.device());
    // Set directly, so that each rule starts from the exact byte of its case and not from what
    // another colour call made.
    con.screen.attribute = c.before;
    switch (c.op) {
      case ColourOp::kForeground:
        setForeground(con, c.value);
        break;
      case ColourOp::kBackground:
        setBackground(con, c.value);
        break;
      case ColourOp::kRestore:
        restoreNormalAttribute(con);
        break;
    }
    EXPECT_EQ(con.screen.attribute, c.after) << "op " << static_cast<int>(c.op) << " value "
                                             << c.value << " from " << static_cast<int>(c.before);
  }
}

// Cells keep the attribute in force when they were written; restoring the normal one afterwards
// does not recolour "ab".
TEST_F(ConsoleOutput, TextTakesTheCurrentAttribute) {
  setForeground(console, 140);
  writeText(console, "ab");
  restoreNormalAttribute(console);
  writeText(console, "c");
  EXPECT_EQ(attributeRows(console.screen, {{0x07, '.'}, {0x8C, 'R'}}, 0, 0),
            (Rows{"RR" + std::string(78, '.')}));
}

struct ControlCase {
  std::string text;
  Rows rows;  // rows 1 and 2
  CursorAt cursor;
  int beeps;
};

// Carriage return changes only the column and line feed only the row, so "ab\nc" puts the "c" in
// column 3 of row 2. Bytes without a control meaning here, tab and escape among them, take one
// cell each: nine of them leave the cursor in column 10. That string needs its explicit length
// because it begins with a 0.
TEST_F(ConsoleOutput, ControlBytes) {
  const ControlCase cases[] = {
      {"abc\rX", {"Xbc", ""}, {2, 1}, 0},
      {"ab\nc", {"ab", "  c"}, {4, 2}, 0},
      {"abc\b\bX", {"aXc", ""}, {3, 1}, 0},  // backspace does not erase
      {"\b\bX", {"X", ""}, {2, 1}, 0},       // nor moves past the left edge
      {"a\a\ab", {"ab", ""}, {3, 1}, 2},     // the bell takes no cell
      {"a\r\nb", {"a", "b"}, {2, 2}, 0},
      {std::string("\0\x01\t\x0b\x0c\x0e\x1b\x7f\xff", 9),
       {std::string("\0\x01\t\x0b\x0c\x0e\x1b\x7f\xff", 9), ""},
       {10, 1},
       0},
  };
  for (const ControlCase& c : cases) {
    ScriptedDevice d;
    Console con = makeConsole(d.device());
    writeText(con, c.text);
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(screenRows(con.screen, 0, 1), c.rows);
    EXPECT_EQ(cursorOf(con.screen), c.cursor);
    EXPECT_EQ(d.beeps, c.beeps);
  }
}

// After the "x" the cursor is in column 6 of the last row. The line feed scrolls and keeps the
// column, so "y" appears in column 6 below, and "top" is lost.
TEST_F(ConsoleOutput, LineFeedAtTheBottomScrolls) {
  writeText(console, "top");
  moveCursor(console, 5, 25);
  writeText(console, "x\ny");
  EXPECT_EQ(screenRows(console.screen, 0, 0), (Rows{""}));
  EXPECT_EQ(screenRows(console.screen, 23, 24), (Rows{"    x", "     y"}));
}

TEST_F(ConsoleOutput, WriteLineEndsWithCarriageReturnAndLineFeed) {
  moveCursor(console, 5, 3);
  writeLine(console, "abc");
  EXPECT_EQ(cursorOf(console.screen), (CursorAt{1, 4}));
  EXPECT_EQ(screenRows(console.screen, 2, 2), (Rows{"    abc"}));
}

// Control bytes that take no cell, such as the bell and the backspace, are streamed as they are.
// The expected length of 10 counts them, the line end and the embedded 0.
TEST_F(ConsoleOutput, EveryWrittenByteIsStreamedInOrder) {
  writeText(console, "ab\a\b");
  writeLine(console, "cd");
  writeText(console, std::string("\0\xff", 2));
  EXPECT_EQ(dev.streamed, std::string("ab\a\bcd\r\n\0\xff", 10));
}

// Damage is counted in rows handed to the device. Writing text over itself presents again but
// damages nothing, so the row count stands still while the presents rise by one for each write;
// the cursor moves add none.
TEST_F(ConsoleOutput, OnlyRealChangesCountAsDamage) {
  flushConsole(console);  // the device shows the new screen once
  const int shownAtStart = dev.damagedRowsShown;
  EXPECT_EQ(shownAtStart, 25);

  moveCursor(console, 1, 10);
  writeText(console, "WORKING............");
  EXPECT_EQ(dev.damagedRowsShown, shownAtStart + 1);
  const int presents = dev.presents;
  for (int i = 0; i < 100000; ++i) {
    moveCursor(console, 1, 10);
    writeText(console, "WORKING............");
  }
  EXPECT_EQ(dev.damagedRowsShown, shownAtStart + 1);
  EXPECT_EQ(dev.presents, presents + 100000);  // once per call, not per byte
  EXPECT_FALSE(console.screen.anyDirty);

  setForeground(console, 14);  // the same byte in another attribute is a change
  moveCursor(console, 1, 10);
  writeText(console, "W");
  EXPECT_EQ(dev.damagedRowsShown, shownAtStart + 2);

  // The foreground is still 14, so every blank cell changes its attribute and all 25 rows count,
  // not just the row with text.
  clearWindow(console);
  clearWindow(console);  // nothing left to change
  EXPECT_EQ(dev.damagedRowsShown, shownAtStart + 2 + 25);
}

// Text written again where it already stands is known unchanged without comparing cells; any
// change in between, another attribute, more text or a narrower window makes it real output again.
struct RewriteCase {
  // `between` is a plain function pointer, so its lambdas cannot capture anything.
  // `firstCellAttribute` belongs to the cell of the "A", column 1 of row 2.
  const char* name;
  void (*between)(Console&);  // after the first write
  std::string second;         // written at the same place
  Rows rows;                  // rows 1 to 3 afterwards
  bool damaged;               // the second write changed cells
  uint8_t firstCellAttribute;
};

// A rewrite does not erase: "ABC" over "ABCDEF" leaves "DEF" standing and damages nothing. In the
// narrower window only four columns are writable, so "ABCD" lands on equal cells, the old "EF"
// outside the window stays, and the new "EF" wraps to row 3.
TEST_F(ConsoleOutput, TextRewrittenAtTheSamePlace) {
  const RewriteCase cases[] = {
      {"unchanged", [](Console&) {}, "ABCDEF", {"", "ABCDEF", ""}, false, 7},
      {"shorter", [](Console&) {}, "ABC", {"", "ABCDEF", ""}, false, 7},
      {"longer", [](Console&) {}, "ABCDEFGH", {"", "ABCDEFGH", ""}, true, 7},
      {"then a line end", [](Console&) {}, "ABCDEF\r\nZ", {"", "ABCDEF", "Z"}, true, 7},
      {"one cell overwritten",
       [](Console& c) {
         // Column 3 of row 2 holds the "C", so the second write has one cell to put right.
         moveCursor(c, 3, 2);
         writeText(c, "x");
       },
       "ABCDEF",
       {"", "ABCDEF", ""},
       true,
       7},
      {"cleared", [](Console& c) { clearWindow(c); }, "ABCDEF", {"", "ABCDEF", ""}, true, 7},
      {"another colour",
       [](Console& c) { setForeground(c, 14); },
       "ABCDEF",
       {"", "ABCDEF", ""},
       true,
       14},
      {"scrolled up",
       [](Console& c) {
         // A line feed on the last row scrolls the text from row 2 to row 1. The second write then
         // finds row 2 blank and leaves two copies.
         moveCursor(c, 1, 25);
         writeText(c, "\n");
       },
       "ABCDEF",
       {"ABCDEF", "ABCDEF", ""},
       true,
       7},
      {"a narrower window",
       [](Console& c) { setWindow(c, 1, 1, 4, 25); },
       "ABCDEF",
       {"", "ABCDEF", "EF"},
       true,
       7},
  };
  for (const RewriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDevice device;
    Console con = makeConsole(device.device());
    moveCursor(con, 1, 2);
    writeText(con, "ABCDEF");
    c.between(con);
    // Hands over the damage done by `between` first; otherwise the rows of a clear or scroll would
    // be counted as damage of the second write.
    flushConsole(con);
    const int shownBefore = device.damagedRowsShown;
    moveCursor(con, 1, 2);
    writeText(con, c.second);
    EXPECT_EQ(screenRows(con.screen, 0, 2), c.rows);
    EXPECT_EQ(device.damagedRowsShown > shownBefore, c.damaged);
    EXPECT_EQ(con.screen.at(0, 1).attr, c.firstCellAttribute);
  }
}

// The progress line of the rewriting run, shown again for every record: no damage after the
// first, one present per record, every byte streamed.
TEST_F(ConsoleOutput, ProgressLineRewrittenForEveryRecordChangesNothing) {
  // Here each write ends its line, so the cursor leaves the text and has to be moved back before
  // the next one. The text and its line end still make one present together.
  setForeground(console, 143);
  moveCursor(console, 10, 3);
  writeLine(console, "WRITING RECORD......");
  const int shown = dev.damagedRowsShown;
  const int presents = dev.presents;
  for (int i = 0; i < 1000; ++i) {
    moveCursor(console, 10, 3);
    writeLine(console, "WRITING RECORD......");
  }
  EXPECT_EQ(dev.damagedRowsShown, shown);
  EXPECT_EQ(dev.presents, presents + 1000);
  EXPECT_EQ(cursorOf(console.screen), (CursorAt{1, 4}));
  EXPECT_EQ(screenRows(console.screen, 2, 2), (Rows{"         WRITING RECORD......"}));
  std::string expected;
  // The first write and the 1000 repeats.
  for (int i = 0; i < 1001; ++i) expected += "WRITING RECORD......\r\n";
  EXPECT_EQ(dev.streamed, expected);
}

// A device that tells the console which signals wait and what it shows is not called by a write
// that would change nothing while no signal waits; a Ctrl-Break, a repaint or a device that no
// longer shows the model still reaches it.
TEST(ConsoleOnAReportingDevice, IsCalledOnlyWhenASignalWaitsOrTheDeviceIsBehind) {
  // `before` acts on the device between two identical writes, and `presents` counts only what the
  // second one adds.
  struct Case {
    const char* what;
    void (*before)(ScriptedDevice&);
    int presents;  // at the repeated write
    bool broken;
  };
  const Case cases[] = {
      {"nothing happened", [](ScriptedDevice&) {}, 0, false},
      {"a Ctrl-Break arrived", [](ScriptedDevice& d) { d.sendBreak(); }, 1, true},
      {"a repaint is asked for", [](ScriptedDevice& d) { d.signals |= kRepaintSignal; }, 1, false},
      {"the device lost track", [](ScriptedDevice& d) { d.shows.valid = false; }, 1, false},
      {"the device's cursor is elsewhere", [](ScriptedDevice& d) { d.shows.cursorX = 5; }, 1,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedDevice dev;
    // Without this report the console presents on each write, changed or not, as the progress line
    // test shows.
    dev.reportsShown = true;
    Console console = makeConsole(dev.device());
    moveCursor(console, 10, 3);
    writeLine(console, "WRITING RECORD......");
    ASSERT_EQ(dev.presents, 1);
    c.before(dev);
    moveCursor(console, 10, 3);
    writeLine(console, "WRITING RECORD......");
    EXPECT_EQ(dev.presents - 1, c.presents);
    EXPECT_EQ(console.broken, c.broken);
    // The console takes the waiting signals, so neither a break nor a repaint is left to act a
    // second time.
    EXPECT_EQ(dev.signals.load(), 0u);
    // The break is handled where the rewrite was to begin, in column 10, so "^C" covers the "WR"
    // of the line already there.
    EXPECT_EQ(screenRows(console.screen, 2, 2),
              (Rows{c.broken ? "         ^CITING RECORD......" : "         WRITING RECORD......"}));
  }
}

}  // namespace
}  // namespace skorv
