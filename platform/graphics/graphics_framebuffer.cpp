/*
 * Keeps pixels in one row-by-row vector; drawLine sends each point through plotPixel, whose bounds
 * check lets lines run off the edges.
 */
#include "platform/graphics/graphics_framebuffer.h"

#include <cstdlib>

namespace skorv::gfx {

Framebuffer makeFramebuffer(int width, int height) {
  return {width, height, std::vector<uint8_t>(static_cast<size_t>(width * height), 0)};
}

void plotPixel(Framebuffer& fb, int x, int y, uint8_t color) {
  if (x < 0 || y < 0 || x >= fb.width || y >= fb.height) return;
  fb.pixels[static_cast<size_t>(y * fb.width + x)] = color;
}

void drawLine(Framebuffer& fb, int x0, int y0, int x1, int y1, uint8_t color) {
  const int dx = std::abs(x1 - x0);
  const int dy = -std::abs(y1 - y0);
  const int stepX = x0 < x1 ? 1 : -1;
  const int stepY = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    plotPixel(fb, x0, y0, color);
    if (x0 == x1 && y0 == y1) return;
    // Both tests use this one value, so a pass can step diagonally: (0,0) to (3,1) plots (0,0),
    // (1,0), (2,1), (3,1).
    const int twice = 2 * error;
    if (twice >= dy) error += dy, x0 += stepX;
    if (twice <= dx) error += dx, y0 += stepY;
  }
}

}  // namespace skorv::gfx
