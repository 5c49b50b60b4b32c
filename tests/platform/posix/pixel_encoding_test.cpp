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
  EXPECT_EQ(sixel.substr(sixel.size() - 2), "\x1b\\");
  // Sixel colour registers are in percent: the blue background is 0;0;66 or so.
  EXPECT_TRUE(std::regex_search(sixel, std::regex("#[0-9]+;2;0;0;6[67]"))) << sixel.substr(0, 80);
  EXPECT_NE(sixel.find("\"1;1;800;480"), std::string::npos) << "80x24 cells of 10x20 pixels";
  const std::string kitty = encodeFramebuffer(fb, 1, PixelProtocol::kKitty, size);
  EXPECT_EQ(kitty.substr(0, 3), "\x1b_G");
  EXPECT_NE(kitty.find("c=80,r=24"), std::string::npos) << "the last row stays free";
}

}  // namespace
}  // namespace skorv::gfx
