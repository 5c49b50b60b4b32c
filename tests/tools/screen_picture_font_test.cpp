// Glyphs for code page 437 picked from PSF1 console fonts by their Unicode tables.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal/cp437.h"
#include "tools/screen_picture_font.h"

namespace skorv {
namespace {

// A PSF1 font of 256 glyphs, 16 rows each; glyph g has every row g, and its Unicode entries are
// what `entries(g)` gives (0xFFFF ends each glyph's list).
template <typename Entries>
std::vector<uint8_t> psfFont(Entries entries, uint8_t mode = 0x02, uint8_t height = 16) {
  std::vector<uint8_t> font = {0x36, 0x04, mode, height};
  for (int g = 0; g < 256; ++g) font.insert(font.end(), height, static_cast<uint8_t>(g));
  for (int g = 0; g < 256; ++g) {
    for (uint16_t e : entries(g)) font.insert(font.end(), {uint8_t(e & 0xFF), uint8_t(e >> 8)});
    font.insert(font.end(), {0xFF, 0xFF});
  }
  return font;
}

// Every code point a code page 437 byte shows, listed with glyph (255 - byte): a font laid out
// unlike code page 437, so that the glyph found proves the table was used.
std::vector<uint16_t> reversedCp437(int glyph) {
  static const std::array<std::vector<uint16_t>, 256> byGlyph = [] {
    std::array<std::vector<uint16_t>, 256> lists;
    for (uint32_t c = 0; c < 0xFFFE; ++c) {
      const auto byte = cp437FromCodePoint(static_cast<char32_t>(c));
      if (byte) lists[size_t(255 - *byte)].push_back(static_cast<uint16_t>(c));
    }
    return lists;
  }();
  return byGlyph[size_t(glyph)];
}

TEST(ScreenPictureFont, PicksTheGlyphListedForEachBytesCharacter) {
  const GlyphSetLoad load = glyphSetFromPsf(psfFont(reversedCp437));
  ASSERT_EQ(load.error, "");
  for (int byte = 1; byte < 256; ++byte) {
    EXPECT_EQ(load.set.glyphs[size_t(byte)][0], 255 - byte) << "byte " << byte;
  }
  // Byte 0 shows as a space, whose glyph it takes.
  EXPECT_EQ(load.set.glyphs[0][0], 255 - ' ');
}

TEST(ScreenPictureFont, SkipsSequencesAndTakesTheFirstGlyphOfACharacter) {
  // Glyph 1 lists 'A' only inside a sequence (A + combining acute), glyph 2 lists 'A' and glyph
  // 3 lists it again: 'A' is glyph 2.
  const auto entries = [](int g) {
    std::vector<uint16_t> e = reversedCp437(g);
    std::erase(e, uint16_t{'A'});
    if (g == 1) e.insert(e.end(), {0xFFFE, 'A', 0x0301});
    if (g == 2 || g == 3) e.push_back('A');
    return e;
  };
  const GlyphSetLoad load = glyphSetFromPsf(psfFont(entries));
  ASSERT_EQ(load.error, "");
  EXPECT_EQ(load.set.glyphs['A'][0], 2);
}

TEST(ScreenPictureFont, RefusesWhatIsNotAFontForThePictures) {
  std::vector<uint8_t> truncated = psfFont(reversedCp437);
  truncated.resize(truncated.size() - 100);
  const auto withoutSmiley = [](int g) {
    std::vector<uint16_t> e = reversedCp437(g);
    std::erase(e, uint16_t{0x263A});
    return e;
  };
  struct Case {
    std::vector<uint8_t> font;
    std::string error;
  };
  const Case cases[] = {
      {{0x72, 0xB5, 0x4A, 0x86}, "not a PSF1 font"},
      {{0x36}, "not a PSF1 font"},
      {psfFont(reversedCp437, 0x02, 8), "glyphs are 8 rows high, not 16"},
      {psfFont(reversedCp437, 0x00), "no Unicode table"},
      {truncated, "the Unicode table ends early"},
      {psfFont(withoutSmiley), "no glyph for U+263A (code page 437 byte 01)"},
  };
  for (const Case& c : cases) EXPECT_EQ(glyphSetFromPsf(c.font).error, c.error);
}

TEST(ScreenPictureFont, AFileThatCannotBeReadIsNamed) {
  EXPECT_EQ(loadGlyphSet("/nonexistent/font.psf.gz").error,
            "/nonexistent/font.psf.gz: cannot be read");
}

// The font the pictures use: shapes that a wrong mapping would not give.
TEST(ScreenPictureFont, TheConsoleFontHasTheShapesOfTheTextScreen) {
  const GlyphSetLoad load = loadGlyphSet(kPictureFontPath);
  ASSERT_EQ(load.error, "");
  const auto& g = load.set.glyphs;
  for (size_t row = 0; row < kGlyphHeight; ++row) {
    EXPECT_EQ(g[' '][row], 0) << "space, row " << row;
    EXPECT_EQ(g[0][row], 0) << "byte 0, row " << row;
    EXPECT_EQ(g[0xDB][row], 0xFF) << "full block, row " << row;
    EXPECT_EQ(g[0xDC][row], row < 7 ? 0 : 0xFF) << "lower half block, row " << row;
    EXPECT_EQ(g[0xDD][row], 0xF0) << "left half block, row " << row;
    EXPECT_EQ(g[0xB3][row], 0x18) << "single vertical line, row " << row;
    EXPECT_EQ(g[0xBA][row], 0x36) << "double vertical line, row " << row;
    EXPECT_EQ(g[0xCD][row], row == 5 || row == 7 ? 0xFF : 0) << "double horizontal, row " << row;
  }
}

}  // namespace
}  // namespace skorv
