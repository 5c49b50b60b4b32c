// Stroked text: sizes by magnification, placement by justification, and drawing the strokes.
//
// Magnification m draws the design units at kMagnification[m - 1] pixels each, the same in both
// directions:  1: 1/3  2: 1/2  3: 2/3  4: 1 (the design size)  5: 4/3  6: 5/3  7: 2  8: 8/3  9: 3
// 10: 4. Placement around the anchor (x, y):
//   horizontal 0 left: the text starts at x; 1 centre: its advance width is centred on x;
//     2 right: it ends at x;
//   vertical 0 bottom: the descender line is at y; 1 centre: the middle of the cap height (baseline
//     to cap line) is at y, so two lines a cap height and a bit apart do not touch; 2 top: the cap
//     line is at y.
#pragma once

#include <array>
#include <string_view>

#include "platform/graphics/graphics_font.h"
#include "platform/graphics/graphics_framebuffer.h"

namespace skorv::gfx {

struct Scale {
  int numerator = 1;
  int denominator = 1;
};

inline constexpr std::array<Scale, 10> kMagnification = {
    {{1, 3}, {1, 2}, {2, 3}, {1, 1}, {4, 3}, {5, 3}, {2, 1}, {8, 3}, {3, 1}, {4, 1}}};

enum class Horizontal { kLeft = 0, kCentre = 1, kRight = 2 };
enum class Vertical { kBottom = 0, kCentre = 1, kTop = 2 };

struct TextPlacement {
  Horizontal horizontal = Horizontal::kLeft;
  Vertical vertical = Vertical::kTop;
  int magnification = 4;  // 1-10
};

// Design units in pixels at a scale, rounded half away from zero.
int scaled(int units, Scale scale);

// The advance width of `text` in design units; characters the font lacks count 0.
int textWidthUnits(const StrokedFont& font, std::string_view text);

// Draws the strokes of `text` around the anchor (x, y) in `color`; pixels outside the framebuffer
// are left out. The magnification must be 1-10.
void drawStrokedText(Framebuffer& fb, const StrokedFont& font, const TextPlacement& placement,
                     int x, int y, std::string_view text, uint8_t color);

}  // namespace skorv::gfx
