// Bytes for a caller's terminal, interpreted by the terminal emulator and taken back into cells.
#include "tools/screen_picture_terminal.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/console_snapshot.h"

namespace skorv {
namespace {

// One row of the colour table: `bytes` goes to a fresh terminal, `attribute` is what its top-left
// cell must then hold, and `what` labels a failure.
struct ColourCase {
  const char* what;
  std::string bytes;  // the last cell these write is the one checked
  // Low four bits are the foreground, with 8 for bright; bits 4-6 are the background and bit 7 is
  // blink. Bold yellow on red is 6 + 8 over 4, so 0x4E.
  uint8_t attribute;
};

TEST(TerminalScreen, ColoursAndBoldBecomeTheTextAttribute) {
  const std::vector<ColourCase> cases = {
      {"never set: light grey on black", "A", 0x07},
      {"bold alone brightens the default", "\x1B[1mA", 0x0F},
      {"red on the ANSI 1 is text-mode 4", "\x1B[31mA", 0x04},
      {"blue on the ANSI 4 is text-mode 1", "\x1B[34mA", 0x01},
      {"yellow is brown unless bold", "\x1B[33mA", 0x06},
      {"bold yellow on red", "\x1B[0;1;33;41mA", 0x4E},
      {"bold stays on through later colours", "\x1B[1m\x1B[34;40mA", 0x09},
      {"reset clears bold and colours", "\x1B[1;33;41m\x1B[0mA", 0x07},
      {"cyan on magenta", "\x1B[36;45mA", 0x53},
      {"a bright foreground", "\x1B[94mA", 0x09},
      {"a bright background as its dark colour", "\x1B[102mA", 0x27},
      {"blink is bit 7", "\x1B[5;32mA", 0x82},
      {"a colour of the 256 beyond the 16 is the default", "\x1B[38;5;200;48;5;100mA", 0x07},
      {"the default colours set again", "\x1B[31;44m\x1B[39;49mA", 0x07},
  };
  for (const ColourCase& c : cases) {
    const Screen screen = terminalScreen(c.bytes);
    EXPECT_EQ(screen.at(0, 0).ch, 'A') << c.what;
    // Cast to int so that a failure prints numbers, not characters.
    EXPECT_EQ(static_cast<int>(screen.at(0, 0).attr), static_cast<int>(c.attribute)) << c.what;
  }
}

TEST(TerminalScreen, EveryCodePage437ByteFromTheFirstPrintableShowsAsItself) {
  std::string bytes;
  std::vector<uint8_t> expected;
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    // Skipped in both lists, so their indexes stay in step: 0x80 is entry 95, expected at column
    // 15 of row 1.
    if (byte == 0x7F) continue;  // DEL is a control to a terminal
    bytes += static_cast<char>(byte);
    expected.push_back(static_cast<uint8_t>(byte));
  }
  const Screen screen = terminalScreen(bytes);
  // The bytes hold no line breaks, so this also relies on the terminal wrapping at the right edge.
  for (size_t i = 0; i < expected.size(); ++i) {
    const int x = static_cast<int>(i) % Screen::kWidth;
    const int y = static_cast<int>(i) / Screen::kWidth;
    EXPECT_EQ(static_cast<int>(screen.at(x, y).ch), static_cast<int>(expected[i]))
        << "byte " << static_cast<int>(expected[i]) << " at " << x << "," << y;
  }
}

TEST(TerminalScreen, ControlsMoveWithoutPaintingAndTheCursorStaysWhereTheyLeftIt) {
  // The first move skips three cells before 0xC9; the second skips two after "ab", putting "c" in
  // column 4 counted from 0. The last colour change paints nothing.
  const Screen screen = terminalScreen("\x1B[41m\x1B[3C\xC9\r\nab\x1B[2Cc\r\n\x1B[40m");
  EXPECT_EQ(screenRows(screen, 0, 2), (std::vector<std::string>{"   \xC9", "ab  c", ""}));
  const std::map<uint8_t, char> legend = {{0x07, ' '}, {0x47, 'r'}};
  EXPECT_EQ(attributeRows(screen, legend, 0, 2), (std::vector<std::string>{"   r", "rr  r", ""}))
      << "a cursor move leaves the cells it passes as they were";
  // Column and row count from 1 here, unlike the cell coordinates.
  EXPECT_EQ(cursorOf(screen), (CursorAt{1, 3}));
}

TEST(TerminalScreen, LinesPastTheBottomScrollTheScreenUp) {
  std::string bytes;
  // Each line ends with a line feed, so on 25 rows the 25th and 26th both scroll. Two lines are
  // lost, and the cursor ends on a blank bottom row.
  for (int line = 1; line <= 26; ++line) bytes += "line " + std::to_string(line) + "\r\n";
  const Screen screen = terminalScreen(bytes);
  const std::vector<std::string> rows = screenRows(screen);
  EXPECT_EQ(rows.front(), "line 3");
  EXPECT_EQ(rows[23], "line 26");
  EXPECT_EQ(rows.back(), "");
  EXPECT_EQ(cursorOf(screen), (CursorAt{1, 25}));
}

}  // namespace
}  // namespace skorv
