/*
 * Checks that a stroked font blob is read into its header and glyphs, and that damaged blobs are
 * turned away. The tests start from the small "TRIP" font of barFontBlob. The reading tests look
 * up glyphs in the parsed result. The parameterised suite copies the pattern of spoiling one thing
 * in a good blob and expecting readStrokedFont to return nothing.
 */
#include "platform/graphics/graphics_font.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/platform/graphics_test_fonts.h"

namespace skorv::gfx {
namespace {

TEST(StrokedFont, ReadsHeaderAndGlyphs) {
  const std::vector<uint8_t> blob = barFontBlob();
  const std::optional<StrokedFont> font = readStrokedFont(blob);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->name, "TRIP");
  EXPECT_EQ(font->capHeight, 21);
  EXPECT_EQ(font->descent, 7);

  const std::optional<Glyph> ell = glyphOf(*font, 'L');
  ASSERT_TRUE(ell);
  EXPECT_EQ(ell->width, 10);
  // The five points are the bar, a pen-up marker, then the foot: point 1 is the baseline end of
  // the bar, and point 4 is the far end of the foot.
  ASSERT_EQ(ell->pointCount(), 5u);
  EXPECT_EQ(ell->point(1).y, 0);
  EXPECT_TRUE(ell->point(2).penUp());
  EXPECT_EQ(ell->point(4).x, 8);
}

TEST(StrokedFont, HasNoGlyphOutsideItsRange) {
  const std::vector<uint8_t> blob = barFontBlob();  // 'I' to 'L'
  const StrokedFont font = *readStrokedFont(blob);
  // 'H' and 'M' lie one code either side of the range, so an off-by-one at either bound shows
  // here.
  EXPECT_FALSE(glyphOf(font, 'H'));
  EXPECT_TRUE(glyphOf(font, 'I'));
  EXPECT_TRUE(glyphOf(font, 'L'));
  EXPECT_FALSE(glyphOf(font, 'M'));
  EXPECT_FALSE(glyphOf(font, 0xFF));
}

TEST(StrokedFont, NumbersTheFontsItHasAPlaceFor) {
  EXPECT_EQ(fontNumberOf("TRIP"), 1);
  EXPECT_EQ(fontNumberOf("LITT"), 2);
  EXPECT_EQ(fontNumberOf("SANS"), 3);
  EXPECT_EQ(fontNumberOf("GOTH"), 4);
  // The match is case-sensitive: "TRIP" is font 1, but "trip" has no number.
  EXPECT_FALSE(fontNumberOf("trip"));
  EXPECT_FALSE(fontNumberOf("SCRI"));
}

// One way to spoil a good blob: `apply` edits it in place and `what` names the damage in a failure
// message.
struct Corruption {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> apply;
};

class CorruptFont : public testing::TestWithParam<Corruption> {};

TEST_P(CorruptFont, IsRefused) {
  std::vector<uint8_t> blob = barFontBlob();
  // Proves the blob was readable before the damage, so that a refusal afterwards can only come
  // from `apply`.
  ASSERT_TRUE(readStrokedFont(blob));
  GetParam().apply(blob);
  EXPECT_FALSE(readStrokedFont(blob)) << GetParam().what;
}

// Offsets: 0 signature, 4 name, 8 first char, 9 glyph count, 12 stroke length, 14 glyph table.
INSTANTIATE_TEST_SUITE_P(
    Blobs, CorruptFont,
    testing::Values(Corruption{"empty", [](auto& b) { b.clear(); }},
                    Corruption{"header cut short", [](auto& b) { b.resize(13); }},
                    Corruption{"signature", [](auto& b) { b[0] = 'X'; }},
                    Corruption{"a name without a place", [](auto& b) { b[4] = 'X'; }},
                    Corruption{"no glyphs", [](auto& b) { b[9] = 0; }},
                    Corruption{"glyphs past code 255", [](auto& b) { b[8] = 0xFE; }},
                    Corruption{"one byte missing", [](auto& b) { b.pop_back(); }},
                    Corruption{"one byte too many", [](auto& b) { b.push_back(0); }},
                    Corruption{"odd stroke length",
                               [](auto& b) {
                                 // The seven points take 14 stroke bytes, so the length becomes
                                 // 15. The extra byte added below keeps the blob's size in step
                                 // with it, leaving the oddness as the fault.
                                 ++b[12];
                                 b.push_back(0);
                               }},
                    Corruption{"a glyph's points past the strokes", [](auto& b) { b[14] = 0x40; }},
                    Corruption{"a glyph's point count past the strokes",
                               [](auto& b) { b[14 + 2] = 0xFF; }}));

}  // namespace
}  // namespace skorv::gfx
