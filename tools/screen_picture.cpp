/*
 * Turns the cells of a text screen into palette indices, one byte a pixel, and passes such a
 * picture on to the PNG encoder. renderScreen fills the buffer, and screenPicturePng adds the size
 * and the palette it needs to be read with.
 */
#include "tools/screen_picture.h"

#include "platform/graphics/graphics_framebuffer.h"
#include "tools/screen_picture_png.h"

namespace skorv {

ScreenPicture renderScreen(const Screen& screen, const GlyphSet& glyphs) {
  ScreenPicture picture;
  picture.pixels.resize(static_cast<size_t>(kPictureWidth) * kPictureHeight);
  for (int cy = 0; cy < Screen::kHeight; ++cy) {
    for (int cx = 0; cx < Screen::kWidth; ++cx) {
      const Cell cell = screen.at(cx, cy);
      const auto foreground = static_cast<uint8_t>(cell.attr & 0x0F);
      const auto background = static_cast<uint8_t>((cell.attr >> 4) & 0x07);
      const bool cursorCell = cx == screen.cursorX && cy == screen.cursorY;
      for (int row = 0; row < kGlyphHeight; ++row) {
        const bool cursorRow = cursorCell && row >= kCursorFirstRow && row <= kCursorLastRow;
        // On the cursor's rows a full row of set bits replaces the glyph's own, so the underline
        // spans the cell.
        const uint8_t bits = cursorRow ? 0xFF : glyphs.glyphs[cell.ch][static_cast<size_t>(row)];
        // Where this glyph row starts in the buffer: cell (2, 1), row 3 is at (16 + 3) * 640 + 16
        // = 12176.
        uint8_t* out = &picture.pixels[static_cast<size_t>(
            (cy * kGlyphHeight + row) * kPictureWidth + cx * kGlyphWidth)];
        for (int col = 0; col < kGlyphWidth; ++col) {
          out[col] = (bits & (0x80 >> col)) ? foreground : background;
        }
      }
    }
  }
  return picture;
}

std::vector<uint8_t> screenPicturePng(const ScreenPicture& picture) {
  return encodePng({kPictureWidth, kPictureHeight, picture.pixels, gfx::kPalette});
}

}  // namespace skorv
