// The PNG files of palette pictures, read back by an independent reader.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/tools/png_reader.h"
#include "tools/screen_picture_png.h"

namespace skorv {
namespace {

// The first two colours have different red, green and blue values, so swapped channels would show.
constexpr std::array<gfx::Rgb, 3> kThree = {{{1, 2, 3}, {200, 100, 50}, {255, 255, 255}}};

TEST(ScreenPicturePng, ReadsBackAsTheSamePaletteAndPixels) {
  // The second row is the first one reversed, so exchanged or mirrored rows would not read back as
  // equal.
  const std::vector<uint8_t> pixels = {0, 1, 2, 2, 1, 0};  // 3 wide, 2 high
  const ReadPng png = readPng(encodePng({3, 2, pixels, kThree}));
  ASSERT_EQ(png.error, "");
  EXPECT_EQ(png.width, 3);
  EXPECT_EQ(png.height, 2);
  EXPECT_EQ(png.palette, std::vector<gfx::Rgb>(kThree.begin(), kThree.end()));
  EXPECT_EQ(png.pixels, pixels);
}

// With one filter byte a row the data is 641 * 480 = 307680 bytes, far more than the 65535 that
// one stored block can hold.
TEST(ScreenPicturePng, ALargePictureSpansManyDeflateBlocks) {
  std::vector<uint8_t> pixels(640 * 480);
  // 640 * 7 is a multiple of 16, so without i / 640 all rows would be alike and a misplaced row
  // would go unnoticed.
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<uint8_t>((i * 7 + i / 640) % 16);
  const ReadPng png = readPng(encodePng({640, 480, pixels, gfx::kPalette}));
  ASSERT_EQ(png.error, "");
  EXPECT_EQ(png.pixels, pixels);
}

TEST(ScreenPicturePng, RefusesAnInconsistentPicture) {
  const std::vector<uint8_t> four = {0, 1, 2, 1};
  const std::vector<uint8_t> outside = {0, 1, 3, 1};
  struct Case {
    const char* what;
    PalettePicture picture;
  };
  // The case without a width has no pixels either, so its pixel count agrees with 0 x 2 and only
  // the width is wrong.
  const Case cases[] = {
      {"index outside the palette", {2, 2, outside, kThree}},
      {"fewer pixels than width x height", {3, 2, four, kThree}},
      {"more pixels than width x height", {1, 2, four, kThree}},
      {"no width", {0, 2, {}, kThree}},
      {"empty palette", {2, 2, four, {}}},
  };
  for (const Case& c : cases) EXPECT_TRUE(encodePng(c.picture).empty()) << c.what;
}

TEST(ScreenPicturePng, AFramebufferShowsColourZeroInTheBackgroundColour) {
  const std::array<gfx::Rgb, 16> palette = framebufferPalette(1);
  EXPECT_EQ(palette[0], gfx::kPalette[1]);
  for (size_t i = 1; i < 16; ++i) EXPECT_EQ(palette[i], gfx::kPalette[i]) << i;
  gfx::Framebuffer fb = gfx::makeFramebuffer(4, 2);
  // Pixels are stored row by row, so x = 1, y = 0 is pixels[1], and pixels[0] stays undrawn.
  gfx::plotPixel(fb, 1, 0, 2);
  const ReadPng png = readPng(encodePng({fb.width, fb.height, fb.pixels, palette}));
  ASSERT_EQ(png.error, "");
  EXPECT_EQ(png.palette[png.pixels[0]], gfx::kPalette[1]);  // blue where nothing was drawn
  EXPECT_EQ(png.palette[png.pixels[1]], gfx::kPalette[2]);  // the green pixel
}

}  // namespace
}  // namespace skorv
