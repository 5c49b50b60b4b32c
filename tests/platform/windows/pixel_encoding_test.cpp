#include "platform/graphics/pixel_encoding.h"

#include <gtest/gtest.h>

#include "platform/graphics/graphics_display_symbols.h"

namespace skorv::gfx {
namespace {

// Without a pixel encoder, a terminal that would take pixels is shown symbols.
TEST(PixelOutput, IsSymbolsWithoutAPixelEncoder) {
  Framebuffer fb = makeFramebuffer(64, 48);
  plotPixel(fb, 10, 10, 2);
  const TerminalSize size{80, 25, 800, 500};
  EXPECT_FALSE(encodePixels(fb, 1, PixelProtocol::kSixel, size));
  const std::string symbols = encodeFramebuffer(fb, 1, PixelProtocol::kSymbols, size);
  EXPECT_EQ(encodeFramebuffer(fb, 1, PixelProtocol::kSixel, size), symbols);
  EXPECT_EQ(encodeFramebuffer(fb, 1, PixelProtocol::kKitty, size), symbols);
}

}  // namespace
}  // namespace skorv::gfx
