/*
 * Checks the cell grid that interprets terminal bytes, in three ways: against the screen model
 * through the real renderer, against a table of short byte strings, and by the column spans it
 * reports as changed. Each test sizes its grid with resetCells() before feeding interpretBytes(),
 * then reads the cells and cursor directly or through takeChanges().
 */
#include "platform/terminal/terminal_cells.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/terminal/cp437.h"
#include "platform/terminal/screen_renderer.h"
#include "tests/support/table_cases.h"

namespace skorv {
namespace {

// Sends the character's UTF-8 through interpretBytes() on a 1 by 1 grid, so the expected glyph is
// in the same char16_t form as the grid under test.
char16_t glyphOf(uint8_t byte) {
  TerminalCells one;
  resetCells(one, 1, 1);
  interpretBytes(one, cp437Glyph(byte));
  return one.cells[0].glyph;
}

// Every cell of the grid shows the model's cell: its glyph, and its colours without the blink.
void expectShowsModel(const TerminalCells& grid, const Screen& screen) {
  for (int y = 0; y < Screen::kHeight; ++y) {
    for (int x = 0; x < Screen::kWidth; ++x) {
      const Cell& cell = screen.at(x, y);
      // The row stride is the grid's own width, so the grid must be at least as large as the
      // model.
      const TerminalCell& shown = grid.cells[static_cast<size_t>(y * grid.columns + x)];
      ASSERT_EQ(shown.glyph, glyphOf(cell.ch)) << x << "," << y;
      ASSERT_EQ(shown.colours, cell.attr & 0x7F) << x << "," << y;
    }
  }
  EXPECT_EQ(grid.cursorX, screen.cursorX);
  EXPECT_EQ(grid.cursorY, screen.cursorY);
}

// The renderer's frames, whole and then only what changed, make the model in the grid.
TEST(TerminalCells, RenderedFramesShowTheModelCellForCell) {
  std::mt19937 random(7);
  Screen screen;
  ShownFrame shown;
  // The shown frame and the grid both outlive the loop: later frames carry only differences, which
  // make sense only on top of what earlier ones left.
  TerminalCells grid;
  resetCells(grid, 80, 25);
  for (int frame = 0; frame < 20; ++frame) {
    const int changes = frame == 0 ? 2000 : 40;
    for (int i = 0; i < changes; ++i) {
      setCell(screen, static_cast<int>(random() % 80), static_cast<int>(random() % 25),
              Cell{static_cast<uint8_t>(random()), static_cast<uint8_t>(random())});
    }
    setCursor(screen, static_cast<int>(random() % 80), static_cast<int>(random() % 25));
    std::string out;
    renderScreen(shown, screen, 80, 25, out);
    // Written in pieces that cut sequences and characters anywhere.
    for (size_t at = 0; at < out.size(); at += 7) {
      // Seven bytes can end inside an escape sequence or a UTF-8 character, so the grid has to
      // carry the unfinished part over to the next call.
      interpretBytes(grid, std::string_view(out).substr(at, 7));
    }
    expectShowsModel(grid, screen);
  }
}

struct CellsCase : test_support::NamedCase {
  std::string bytes;
  int x;            // the cell looked at, on row 0
  char16_t glyph;   // what it shows
  uint8_t colours;  // in which colours
  int cursorX;      // where the cursor is after the bytes
  bool cursorVisible;
};

// Colours are in PC order with the background in the high four bits: 93 is bright yellow (14) and
// 104 bright blue (9), giving 0x9E. Bit 7 therefore means a bright background here, and blink
// leaves it clear, as in 0x47. The literal split before "7" keeps that digit out of the hex
// escape.
const CellsCase kCellsCases[] = {
    {"BrightBackgroundOfThePictures", "\x1b[93;104mX", 0, u'X', 0x9E, 1, true},
    {"ResetThenDefaultColours", "\x1b[31;42m\x1b[0mA\x1b[35;39;49mB", 0, u'A', 0x07, 2, true},
    {"BlinkTakenAndNotShown", "\x1b[5;37;41mZ", 0, u'Z', 0x47, 1, true},
    {"TextPastTheLastColumnIsDropped", "\x1b[1;4Habcdef", 3, u'a', 0x07, 4, true},
    {"BackspaceAndCarriageReturn", "ab\bc\rd", 0, u'd', 0x07, 1, true},
    {"UnknownSequencesAreSkippedWhole",
     "\x1b[?1049h\x1b"
     "7\x1b[3Kq",
     0, u'q', 0x07, 1, true},
    {"CursorHidden", "\x1b[?25lk", 0, u'k', 0x07, 1, false},
    {"BrailleBelowPlaneOne", "\xe2\xa3\xbf", 0, u'\u28FF', 0x07, 1, true},
    {"EraseUsesTheCurrentBackground", "x\x1b[44m\x1b[2J", 0, u' ', 0x17, 1, true},
};

TABLE_TEST(CellsBytes, ShowWhatATerminalWould, kCellsCases) {
  const CellsCase& c = GetParam();
  TerminalCells grid;
  // Four columns make "abcdef" from column 4 overflow at once: 'a' stays in cell 3 and the cursor
  // rests at 4, one past the last cell.
  resetCells(grid, 4, 2);
  interpretBytes(grid, c.bytes);
  EXPECT_EQ(grid.cells[static_cast<size_t>(c.x)].glyph, c.glyph);
  EXPECT_EQ(grid.cells[static_cast<size_t>(c.x)].colours, c.colours);
  EXPECT_EQ(grid.cursorX, c.cursorX);
  EXPECT_EQ(grid.cursorVisible, c.cursorVisible);
}

TEST(TerminalCells, ChangesSpanOnlyTheCellsThatChangedAndAreThenForgotten) {
  TerminalCells grid;
  resetCells(grid, 10, 3);
  (void)takeChanges(grid);
  // Positions in the sequences count from 1: 'a' and 'b' land in columns 2 and 3 of row 1, 'c' in
  // column 7. The row has a single span, so 2 to 7 also covers the untouched cells between.
  interpretBytes(grid, "\x1b[2;3Hab\x1b[2;8Hc\x1b[3;1H ");  // a blank over a blank changes nothing
  const std::vector<RowChange> changes = takeChanges(grid);
  ASSERT_EQ(changes.size(), 3u);
  // A row without changes is reported as an empty span, with first greater than last.
  EXPECT_GT(changes[0].first, changes[0].last);
  EXPECT_EQ(changes[1].first, 2);
  EXPECT_EQ(changes[1].last, 7);
  EXPECT_GT(changes[2].first, changes[2].last);
  for (const RowChange& row : takeChanges(grid)) EXPECT_GT(row.first, row.last);
}

}  // namespace
}  // namespace skorv
