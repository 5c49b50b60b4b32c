#include "title/built_in_fonts.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/graphics_test_ink.h"
#include "tests/title/title_test_support.h"
#include "title/built_in_drivers.h"

namespace skorv {
namespace {

struct BuiltInFont {
  std::span<const uint8_t> blob;
  std::string_view name;
  int number;
};

const BuiltInFont kFonts[] = {{title::kGothicFont, "GOTH", 4},
                              {title::kSmallFont, "LITT", 2},
                              {title::kSansSerifFont, "SANS", 3},
                              {title::kTriplexFont, "TRIP", 1}};

TEST(BuiltInFonts, AreValidFontsNamedForTheirPlaces) {
  for (const BuiltInFont& f : kFonts) {
    const std::optional<gfx::StrokedFont> font = gfx::readStrokedFont(f.blob);
    ASSERT_TRUE(font) << f.name;
    EXPECT_EQ(font->name, f.name);
    EXPECT_EQ(font->firstChar, ' ') << f.name;
    EXPECT_GE(font->glyphCount, 95) << f.name << ": every printable ASCII character";
    EXPECT_EQ(font->capHeight, 21) << f.name;
    EXPECT_EQ(font->descent, 7) << f.name;
  }
}

TEST(BuiltInFonts, RegisterInTheirOrderWithNonNegativeNumbers) {
  TitleRig rig;
  for (const BuiltInFont& f : kFonts) EXPECT_EQ(gfx::registerFont(rig.graphics, f.blob), f.number);
  int driver = 0;
  for (auto record :
       {title::kAttDriver, title::kCgaDriver, title::kEgaVgaDriver, title::kHercDriver}) {
    EXPECT_EQ(gfx::registerDriver(rig.graphics, record), driver++);
  }
}

TEST(BuiltInFonts, ACorruptedCopyIsRefusedWithTheFontErrorText) {
  for (size_t at : {size_t{0}, size_t{5}, size_t{9}, size_t{12}, size_t{20}}) {
    TitleRig rig;
    std::vector<uint8_t> copy(title::kTriplexFont.begin(), title::kTriplexFont.end());
    copy[at] ^= 0xFF;
    EXPECT_LT(gfx::registerFont(rig.graphics, copy), 0) << "byte " << at;
    const int error = gfx::graphicsResult(rig.graphics);
    EXPECT_EQ(gfx::graphicsErrorText(rig.graphics, error), "Invalid font file ()") << at;
    EXPECT_EQ(gfx::graphicsResult(rig.graphics), gfx::kOk) << at;
  }
}

// Roman Triplex capitals stand 21 design units from baseline to cap line: 21 pixels at the design
// size (magnification 4) and 35 at 5/3 of it (magnification 6).
TEST(BuiltInFonts, TriplexCapitalsAreTwentyOneUnitsHigh) {
  const gfx::StrokedFont triplex = *gfx::readStrokedFont(title::kTriplexFont);
  for (std::string_view capitals : {"E", "H", "T", "GT", "SKORV", "ABCDEFGHIKLMNOPRSTUVWXYZ"}) {
    for (auto [magnification, height] : {std::pair{4, 21}, {6, 35}}) {
      gfx::Framebuffer fb = gfx::makeFramebuffer(1200, 200);
      gfx::drawStrokedText(fb, triplex,
                           {gfx::Horizontal::kLeft, gfx::Vertical::kTop, magnification}, 10, 50,
                           capitals, 2);
      const gfx::InkBox box = gfx::inkBox(fb);
      EXPECT_EQ(box.height(), height) << capitals << " at " << magnification;
      EXPECT_EQ(box.top, 50) << capitals << " at " << magnification;
    }
  }
}

TEST(BuiltInFonts, TriplexDescendersReachSevenUnitsBelow) {
  const gfx::StrokedFont triplex = *gfx::readStrokedFont(title::kTriplexFont);
  gfx::Framebuffer fb = gfx::makeFramebuffer(300, 200);
  // Bottom justification puts the descender line on the anchor.
  gfx::drawStrokedText(fb, triplex, {gfx::Horizontal::kLeft, gfx::Vertical::kBottom, 6}, 10, 100,
                       "gpqy", 2);
  EXPECT_EQ(gfx::inkBox(fb).bottom, 100);
}

}  // namespace
}  // namespace skorv
