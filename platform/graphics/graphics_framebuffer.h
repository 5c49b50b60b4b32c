// The pixels of open graphics: one palette index (0-15) a pixel, and the 16-colour palette.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace skorv::gfx {

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The standard 16-colour palette: 0 black, 1 blue, 2 green, 3 cyan, ... 15 white.
inline constexpr std::array<Rgb, 16> kPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

struct Framebuffer {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // row by row from the top-left corner

  uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// A framebuffer of the given size with every pixel 0.
Framebuffer makeFramebuffer(int width, int height);

// Sets one pixel; a point outside the framebuffer is left out.
void plotPixel(Framebuffer& fb, int x, int y, uint8_t color);

// Draws a one-pixel line from (x0, y0) to (x1, y1), both ends included (Bresenham); the part
// outside the framebuffer is left out.
void drawLine(Framebuffer& fb, int x0, int y0, int x1, int y1, uint8_t color);

// The colour a pixel shows: its palette colour, where colour 0 shows the background colour.
inline Rgb shownColor(uint8_t pixel, uint8_t background) {
  return kPalette[(pixel == 0 ? background : pixel) & 0x0F];
}

}  // namespace skorv::gfx
