// Pictures of the screen model: every cell drawn as its code page 437 glyph in its attribute's
// colours, as the colour text screen shows it, 8x16 pixels a cell.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/screen/console_device.h"
#include "tools/screen_picture_font.h"

namespace skorv {

inline constexpr int kPictureWidth = Screen::kWidth * kGlyphWidth;     // 640
inline constexpr int kPictureHeight = Screen::kHeight * kGlyphHeight;  // 400
// The cursor's scan lines in its cell: an underline, as the text screen shows it.
inline constexpr int kCursorFirstRow = 13;
inline constexpr int kCursorLastRow = 14;

// Palette indices of the 16 text colours (0 black ... 15 white), row by row, 640x400. Its palette
// is gfx::kPalette.
struct ScreenPicture {
  std::vector<uint8_t> pixels;
  uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y * kPictureWidth + x)]; }
};

// Draws every cell: the glyph's set pixels in the foreground colour (bits 0-3 of the attribute),
// the others in the background colour (bits 4-6); blinking text (bit 7) is shown steady. The
// cursor's cell gets the cursor's underline in the cell's foreground colour.
ScreenPicture renderScreen(const Screen& screen, const GlyphSet& glyphs);

// The PNG file of a screen picture (see encodePng).
std::vector<uint8_t> screenPicturePng(const ScreenPicture& picture);

}  // namespace skorv
