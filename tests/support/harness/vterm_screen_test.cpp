// The emulator's screen as the tests read it: colours in text-mode numbers, attributes, glyphs,
// rows, the cursor and the failure dump.
#include "tests/support/harness/vterm_screen.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace e2e {
namespace {

ScreenSnapshot shown(std::string_view bytes) {
  VtermScreen screen;
  feed(screen, bytes);
  return snapshot(screen);
}

struct ColourCase {
  const char* sgr;
  int foreground;
  int background;
};

TEST(VtermScreenTest, ColoursAreTextModeNumbers) {
  const ColourCase cases[] = {
      {"", 7, 0},                       // the terminal's default colours
      {"\x1b[31m", 4, 0},               // ANSI red is text-mode red
      {"\x1b[34m", 1, 0},               // ANSI blue
      {"\x1b[33m", 6, 0},               // ANSI yellow is brown
      {"\x1b[36m", 3, 0},               // ANSI cyan
      {"\x1b[37m", 7, 0},               // explicit light grey
      {"\x1b[91m", 12, 0},              // bright red is light red
      {"\x1b[94m", 9, 0},               // bright blue
      {"\x1b[97m", 15, 0},              // white
      {"\x1b[30;47m", 0, 7},            // black on light grey
      {"\x1b[44m", 7, 1},               // blue background
      {"\x1b[104m", 7, 9},              // bright blue background
      {"\x1b[38;2;170;85;0m", 6, 0},    // RGB brown
      {"\x1b[38;2;250;90;80m", 12, 0},  // RGB near light red
      {"\x1b[48;2;0;0;160m", 7, 1},     // RGB near blue
      {"\x1b[38;5;231m", 15, 0},        // 256-colour white
      {"\x1b[38;5;9m", 12, 0},          // 256-colour index of bright red
      {"\x1b[31m\x1b[39;49m", 7, 0},    // back to the defaults
  };
  for (const ColourCase& c : cases) {
    std::string sequence = c.sgr;
    std::replace(sequence.begin(), sequence.end(), '\x1b', '~');
    SCOPED_TRACE("after " + sequence);
    const TextCell cell = cellAt(shown(std::string(c.sgr) + "X"), 1, 1);
    EXPECT_EQ(cell.glyph, U'X');
    EXPECT_EQ(cell.foreground, c.foreground);
    EXPECT_EQ(cell.background, c.background);
  }
}

TEST(VtermScreenTest, BoldAndBlinkAreTheirOwn) {
  const ScreenSnapshot snap = shown("\x1b[5;91mB\x1b[0;1mb\x1b[0mn");
  EXPECT_EQ(cellAt(snap, 1, 1), (TextCell{U'B', 12, 0, false, true}));
  EXPECT_EQ(cellAt(snap, 1, 2), (TextCell{U'b', 7, 0, true, false}));
  EXPECT_EQ(cellAt(snap, 1, 3), (TextCell{U'n', 7, 0, false, false}));
}

TEST(VtermScreenTest, RowsGlyphsAndCursor) {
  const ScreenSnapshot snap = shown("\xe2\x95\x94\xe2\x95\x90 x  \r\n  yz\x1b[25;80Hq\x1b[3;5H");
  EXPECT_EQ(cellAt(snap, 1, 1).glyph, U'\u2554');
  EXPECT_EQ(rowText(snap, 1), "\u2554\u2550 x");
  EXPECT_EQ(rowText(snap, 1, Blanks::kKeep), "\u2554\u2550 x" + std::string(76, ' '));
  EXPECT_EQ(rowText(snap, 2), "  yz");
  EXPECT_EQ(rowText(snap, 25), std::string(79, ' ') + "q");
  EXPECT_EQ(snap.cursorRow, 3);
  EXPECT_EQ(snap.cursorColumn, 5);
  EXPECT_TRUE(screenContains(snap, "\u2550 x"));
  EXPECT_FALSE(screenContains(snap, "x  y"));  // rows do not run into each other
  EXPECT_EQ(screenText(snap),
            "\u2554\u2550 x\n  yz" + std::string(23, '\n') + std::string(79, ' ') + "q");
}

TEST(VtermScreenTest, DumpShowsTextAttributesAndCursor) {
  const std::string text = dump(shown("\x1b[31mX\x1b[0m.\x1b[5;97mW\x1b[0m\r\n"));
  EXPECT_NE(text.find("  1 |X.W "), std::string::npos) << text;
  EXPECT_NE(text.find("    |A.B..."), std::string::npos) << text;
  EXPECT_NE(text.find("  2 |" + std::string(80, ' ') + "|\n     ^\n"), std::string::npos) << text;
  EXPECT_NE(text.find("A = 4 on 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("B = 15 on 0 blink\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("  3 |"), std::string::npos) << text;  // empty rows are left out
}

TEST(VtermScreenTest, QueriesAreAnswered) {
  VtermScreen screen;
  feed(screen, "\x1b[c\x1b[6n");
  const std::string replies = takeReplies(screen);
  EXPECT_EQ(replies.substr(0, 3), "\x1b[?") << replies;
  EXPECT_NE(replies.find("\x1b[1;1R"), std::string::npos) << replies;
  EXPECT_EQ(takeReplies(screen), "");
}

}  // namespace
}  // namespace e2e
