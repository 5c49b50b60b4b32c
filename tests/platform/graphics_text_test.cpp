/*
 * Checks the drawing of stroked text from the bottom up: scaling font units to pixels, drawing
 * single lines, then placing and drawing whole strings. Each drawing test starts with a fresh
 * framebuffer of colour 0, draws in another colour, and then measures the ink by its bounding box,
 * by pixel count or at chosen pixels. The text tests use the bar font, whose straight strokes make
 * the expected pixels easy to work out by hand.
 */
#include "platform/graphics/graphics_text.h"

#include <gtest/gtest.h>

#include "tests/platform/graphics_test_fonts.h"
#include "tests/platform/graphics_test_ink.h"

namespace skorv::gfx {
namespace {

TEST(Magnification, FourIsTheDesignSizeAndSixFiveThirds) {
  // The table is indexed from 0, so entry 3 is magnification 4 and entry 5 is magnification 6: 21
  // * 5 / 3 = 35.
  EXPECT_EQ(scaled(21, kMagnification[3]), 21);
  EXPECT_EQ(scaled(21, kMagnification[5]), 35);
  EXPECT_EQ(scaled(-21, kMagnification[5]), -35);
  EXPECT_EQ(scaled(7, kMagnification[5]), 12);  // 11.67: descenders about 12 pixels deep
}

TEST(Magnification, GrowsWithEveryStep) {
  for (size_t m = 1; m < kMagnification.size(); ++m) {
    // Entry m belongs to magnification m + 1, which is the number printed on failure.
    EXPECT_LT(scaled(210, kMagnification[m - 1]), scaled(210, kMagnification[m])) << m + 1;
  }
}

TEST(Magnification, RoundsHalfAwayFromZero) {
  const Scale half{1, 2};
  // Halves round symmetrically: 0.5 gives 1 and -0.5 gives -1. Font points above the baseline have
  // negative y, so plain truncating or rounding up would treat the two sides of the baseline
  // differently.
  EXPECT_EQ(scaled(1, half), 1);
  EXPECT_EQ(scaled(-1, half), -1);
  EXPECT_EQ(scaled(3, half), 2);
  EXPECT_EQ(scaled(1, Scale{1, 3}), 0);
  EXPECT_EQ(scaled(2, Scale{1, 3}), 1);
}

TEST(Line, CoversBothEndsAndEveryStepBetween) {
  struct Case {
    int x0, y0, x1, y1;
  };
  // A flat line, the same line backwards, a vertical one, a 45-degree diagonal and a single point.
  for (Case c : {Case{2, 3, 12, 7}, Case{12, 7, 2, 3}, Case{5, 1, 5, 11}, Case{1, 9, 9, 1},
                 Case{4, 4, 4, 4}}) {
    Framebuffer fb = makeFramebuffer(16, 16);
    drawLine(fb, c.x0, c.y0, c.x1, c.y1, 3);
    EXPECT_EQ(fb.at(c.x0, c.y0), 3);
    EXPECT_EQ(fb.at(c.x1, c.y1), 3);
    // One pixel in every column (a flat line) or every row (a steep one): no gaps, no clumps.
    const bool flat = std::abs(c.x1 - c.x0) >= std::abs(c.y1 - c.y0);
    const int along = flat ? std::abs(c.x1 - c.x0) : std::abs(c.y1 - c.y0);
    // Both ends count, hence the extra one: (2,3) to (12,7) spans 10 columns' distance and needs
    // 11 pixels, while the single point needs 1.
    EXPECT_EQ(std::count(fb.pixels.begin(), fb.pixels.end(), 3), along + 1)
        << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
  }
}

TEST(Line, LeavesOutWhatLiesOutsideTheFramebuffer) {
  Framebuffer fb = makeFramebuffer(8, 8);
  drawLine(fb, -20, 3, 30, 3, 1);
  drawLine(fb, 100, 100, 200, -50, 1);
  // The first line crosses row 3 and leaves its 8 visible pixels; the second misses the
  // framebuffer altogether and must add none.
  EXPECT_EQ(std::count(fb.pixels.begin(), fb.pixels.end(), 1), 8);
}

TEST(StrokedText, CapitalsStandTheCapHeightAboveTheBaseline) {
  const std::vector<uint8_t> blob = barFontBlob();
  const StrokedFont font = *readStrokedFont(blob);
  // 'I' runs exactly from cap line to baseline, so its ink height is the scaled cap height.
  // InkBox::height is bottom minus top: 22 inked rows give 21.
  for (auto [magnification, height] : {std::pair{4, 21}, {6, 35}, {10, 84}, {1, 7}}) {
    Framebuffer fb = makeFramebuffer(200, 200);
    drawStrokedText(fb, font, {Horizontal::kLeft, Vertical::kTop, magnification}, 10, 10, "I", 1);
    const InkBox box = inkBox(fb);
    EXPECT_EQ(box.top, 10) << magnification;
    EXPECT_EQ(box.height(), height) << magnification;
  }
}

// "IL" is 20 units wide, its capitals 21 high, descent 7: at magnification 4 one unit a pixel.
// The 'I' bar stands at unit 5, the 'L' from unit 12 to 18.
TEST(StrokedText, IsPlacedAroundItsAnchorByTheJustification) {
  const std::vector<uint8_t> blob = barFontBlob();
  const StrokedFont font = *readStrokedFont(blob);
  struct Case {
    Horizontal h;
    Vertical v;
    InkBox expected;  // for the anchor (100, 100)
  };
  // Against left and top, centring moves the text left by half its width (105 - 10 = 95) and right
  // justification by all of it (105 - 20 = 85). Vertical centring lifts it by half the cap height,
  // 10.5 rounded to 11, so the top is 89. Bottom lifts it by cap height plus descent, 28, so the
  // top is 72 and the baseline is 93, leaving 7 rows for descenders.
  const Case cases[] = {
      {Horizontal::kLeft, Vertical::kTop, {105, 100, 118, 121}},
      {Horizontal::kCentre, Vertical::kTop, {95, 100, 108, 121}},
      {Horizontal::kRight, Vertical::kTop, {85, 100, 98, 121}},
      {Horizontal::kLeft, Vertical::kCentre, {105, 89, 118, 110}},  // cap middle at 100
      {Horizontal::kLeft, Vertical::kBottom, {105, 72, 118, 93}},
  };
  for (const Case& c : cases) {
    Framebuffer fb = makeFramebuffer(200, 200);
    drawStrokedText(fb, font, {c.h, c.v, 4}, 100, 100, "IL", 2);
    EXPECT_EQ(inkBox(fb), c.expected)
        << "horizontal " << static_cast<int>(c.h) << " vertical " << static_cast<int>(c.v);
  }
}

TEST(StrokedText, DrawsInTheColourAndSkipsCharactersTheFontLacks) {
  const std::vector<uint8_t> blob = barFontBlob();
  const StrokedFont font = *readStrokedFont(blob);
  Framebuffer with = makeFramebuffer(100, 60);
  Framebuffer without = makeFramebuffer(100, 60);
  // '?' comes before 'I', the font's first character. It must add neither ink nor width, or the
  // 'L' would land elsewhere than in "IL".
  drawStrokedText(with, font, {Horizontal::kLeft, Vertical::kTop, 4}, 0, 0, "I?L", 5);
  drawStrokedText(without, font, {Horizontal::kLeft, Vertical::kTop, 4}, 0, 0, "IL", 5);
  EXPECT_EQ(with.pixels, without.pixels);
  for (uint8_t p : with.pixels) EXPECT_TRUE(p == 0 || p == 5);
}

TEST(StrokedText, LiftsThePenBetweenStrokes) {
  const std::vector<uint8_t> blob = barFontBlob();
  const StrokedFont font = *readStrokedFont(blob);
  Framebuffer fb = makeFramebuffer(40, 40);
  drawStrokedText(fb, font, {Horizontal::kLeft, Vertical::kTop, 4}, 0, 0, "L", 1);
  // The bar and the foot meet at the baseline corner; nothing joins the top of the bar to the foot.
  EXPECT_EQ(fb.at(2, 0), 1);
  EXPECT_EQ(fb.at(8, 21), 1);
  // This pixel lies about halfway between the top of the bar at (2, 0) and the end of the foot at
  // (8, 21), where a stray joining stroke would pass.
  EXPECT_EQ(fb.at(5, 10), 0);
  // The bar fills rows 0 to 21, which is 22 pixels. The foot adds columns 3 to 8, since the corner
  // at column 2 is already counted.
  EXPECT_EQ(std::count(fb.pixels.begin(), fb.pixels.end(), 1), 22 + 6);
}

}  // namespace
}  // namespace skorv::gfx
