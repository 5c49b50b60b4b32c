#include "platform/graphics/pixel_encoding.h"

#include <gtest/gtest.h>

#include <regex>

namespace skorv::gfx {
namespace {

// A framebuffer of colour 0 with one pixel of colour 2.
Framebuffer onePixel() {
  Framebuffer fb = makeFramebuffer(64, 48);
  plotPixel(fb, 10, 10, 2);
  return fb;
}

TEST(PixelOutput, EncodesSixelAndKittyThroughTheLibrary) {
  const Framebuffer fb = onePixel();
  const TerminalSize size{80, 25, 800, 500};
  const std::string sixel = encodeFramebuffer(fb, 1, PixelProtocol::kSixel, size);
  EXPECT_EQ(sixel.substr(0, 2), "\x1bP");
  EXPECT_NE(sixel.find('q'), std::string::npos);
  // The picture ends its sixel string, then the last row is drawn (below).
  EXPECT_NE(sixel.find("\x1b\\\x1b[25;1H"), std::string::npos);
  // Sixel colour registers are in percent: the blue background is 0;0;66 or so.
  EXPECT_TRUE(std::regex_search(sixel, std::regex("#[0-9]+;2;0;0;6[67]"))) << sixel.substr(0, 80);
  EXPECT_NE(sixel.find("\"1;1;800;480"), std::string::npos) << "80x24 cells of 10x20 pixels";
  const std::string kitty = encodeFramebuffer(fb, 1, PixelProtocol::kKitty, size);
  EXPECT_EQ(kitty.substr(0, 3), "\x1b_G");
  EXPECT_NE(kitty.find("c=80,r=24"), std::string::npos) << "the last row stays free";
  // ... of the picture, and is blank in the background's colour, the palette's blue: every row of
  // the screen has the title's colour.
  const std::string blueRow = "\x1b[25;1H\x1b[48;2;0;0;170m" + std::string(80, ' ') + "\x1b[0m";
  EXPECT_TRUE(sixel.ends_with(blueRow)) << sixel.substr(sixel.size() - 100);
  EXPECT_TRUE(kitty.ends_with(blueRow)) << kitty.substr(kitty.size() - 100);
}

}  // namespace
}  // namespace skorv::gfx
