// Screen pictures: cells drawn as their glyphs in their attribute's colours.
#include <gtest/gtest.h>

#include <string>

#include "platform/screen/screen_model.h"
#include "tests/tools/png_reader.h"
#include "tools/screen_picture.h"

namespace skorv {
namespace {

// A glyph set in which every glyph is the same lopsided shape: row r has only pixel r % 8 set, so
// mirrored, shifted or swapped rows all show.
GlyphSet diagonalGlyphs() {
  GlyphSet set;
  for (auto& glyph : set.glyphs) {
    for (size_t row = 0; row < glyph.size(); ++row)
      glyph[row] = static_cast<uint8_t>(0x80 >> (row % 8));
  }
  return set;
}

// The cell's pixels as text: the colour number of each pixel, a row of 8 a line.
std::string cellPixels(const ScreenPicture& picture, int cx, int cy) {
  std::string text;
  for (int row = 0; row < kGlyphHeight; ++row) {
    for (int col = 0; col < kGlyphWidth; ++col) {
      text += "0123456789abcdef"[picture.at(cx * kGlyphWidth + col, cy * kGlyphHeight + row)];
    }
    text += '\n';
  }
  return text;
}

// The diagonal glyph in foreground f on background b; rows 13 and 14 filled when `cursor`.
std::string expectedCell(char f, char b, bool cursor = false) {
  std::string text;
  for (int row = 0; row < kGlyphHeight; ++row) {
    for (int col = 0; col < kGlyphWidth; ++col) {
      const bool on = (cursor && row >= kCursorFirstRow && row <= kCursorLastRow) || col == row % 8;
      text += on ? f : b;
    }
    text += '\n';
  }
  return text;
}

TEST(ScreenPicture, DrawsEachCellInItsAttributesColours) {
  Screen screen = makeScreen(7);
  screen.cursorX = 79;
  screen.cursorY = 24;
  struct Case {
    int x;
    int y;
    uint8_t attr;
    char foreground;
    char background;
  };
  const Case cases[] = {
      {3, 1, 0x1E, 'e', '1'},    // yellow on blue
      {4, 1, 0x9E, 'e', '1'},    // the same blinking, shown steady
      {0, 0, 0x70, '0', '7'},    // black on light grey, top-left corner
      {78, 24, 0x8C, 'c', '0'},  // light red blinking, beside the cursor's cell
      {40, 12, 0x2F, 'f', '2'},  // white on green
  };
  for (const Case& c : cases) setCell(screen, c.x, c.y, Cell{'A', c.attr});
  const ScreenPicture picture = renderScreen(screen, diagonalGlyphs());
  for (const Case& c : cases) {
    EXPECT_EQ(cellPixels(picture, c.x, c.y), expectedCell(c.foreground, c.background))
        << "cell " << c.x << "," << c.y;
  }
  EXPECT_EQ(cellPixels(picture, 5, 1), expectedCell('7', '0')) << "a blank cell of attribute 7";
}

TEST(ScreenPicture, DrawsEachBytesOwnGlyph) {
  GlyphSet glyphs;
  glyphs.glyphs[0xCD][7] = 0xFF;  // one line across the cell
  glyphs.glyphs['|'].fill(0x10);  // one column down it
  Screen screen = makeScreen(7);
  setCell(screen, 10, 2, Cell{0xCD, 0x02});
  setCell(screen, 11, 2, Cell{'|', 0x0E});
  const ScreenPicture picture = renderScreen(screen, glyphs);
  EXPECT_EQ(cellPixels(picture, 10, 2),
            "00000000\n00000000\n00000000\n00000000\n00000000\n00000000\n00000000\n22222222\n"
            "00000000\n00000000\n00000000\n00000000\n00000000\n00000000\n00000000\n00000000\n");
  std::string column;
  for (int row = 0; row < kGlyphHeight; ++row) column += "000e0000\n";
  EXPECT_EQ(cellPixels(picture, 11, 2), column);
}

TEST(ScreenPicture, TheCursorIsAnUnderlineInItsCellsForegroundColour) {
  Screen screen = makeScreen(7);
  setCell(screen, 20, 17, Cell{'x', 0x4B});  // light cyan on red
  screen.cursorX = 20;
  screen.cursorY = 17;
  const ScreenPicture picture = renderScreen(screen, diagonalGlyphs());
  EXPECT_EQ(cellPixels(picture, 20, 17), expectedCell('b', '4', true));
  EXPECT_EQ(cellPixels(picture, 0, 0), expectedCell('7', '0')) << "no cursor at the home cell";
}

TEST(ScreenPicture, ThePngIsTheWholeScreenInTheTextPalette) {
  Screen screen = makeScreen(7);
  setCell(screen, 79, 24, Cell{'A', 0x1F});
  const ScreenPicture picture = renderScreen(screen, diagonalGlyphs());
  const ReadPng png = readPng(screenPicturePng(picture));
  ASSERT_EQ(png.error, "");
  EXPECT_EQ(png.width, 640);
  EXPECT_EQ(png.height, 400);
  EXPECT_EQ(png.palette, std::vector<gfx::Rgb>(gfx::kPalette.begin(), gfx::kPalette.end()));
  EXPECT_EQ(png.pixels, picture.pixels);
  EXPECT_EQ(png.palette[png.pixels[399 * 640 + 638]], gfx::kPalette[1])
      << "the last cell's background, blue";
  EXPECT_EQ(png.palette[png.pixels[399 * 640 + 639]], gfx::kPalette[15])
      << "the last cell's glyph, white";
}

}  // namespace
}  // namespace skorv
