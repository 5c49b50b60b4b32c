// PNG files of palette pictures: the screen pictures of the README and the title's framebuffer.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/graphics/graphics_framebuffer.h"

namespace skorv {

// A picture of palette indices, row by row from the top-left corner, with its palette.
struct PalettePicture {
  int width = 0;
  int height = 0;
  std::span<const uint8_t> pixels;
  std::span<const gfx::Rgb> palette;
};

// The PNG file of `picture`: 8-bit palette colour, one IDAT of zlib's best compression, so the
// same picture always gives the same bytes. Returns an empty vector when the picture is not
// consistent (no pixels, pixels not width x height, palette empty or over 256 colours, an index
// outside the palette).
std::vector<uint8_t> encodePng(const PalettePicture& picture);

// The palette a framebuffer shows with: the standard colours, colour 0 as `background`. Its
// picture is {fb.width, fb.height, fb.pixels, palette}.
std::array<gfx::Rgb, 16> framebufferPalette(uint8_t background);

// Writes `bytes` to `path`, replacing it. Returns false when the file cannot be written whole.
bool writeFileBytes(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace skorv
