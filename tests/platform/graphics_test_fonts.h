// Small stroked fonts for the graphics tests, built byte by byte in the facility's format.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/graphics/graphics_font.h"

namespace skorv::gfx {

struct TestGlyph {
  uint8_t width = 0;
  std::vector<StrokePoint> points;
};

// A font blob named `name` whose glyphs start at `first`.
inline std::vector<uint8_t> makeFontBlob(std::string_view name, uint8_t first, uint8_t capHeight,
                                         uint8_t descent, const std::vector<TestGlyph>& glyphs) {
  std::vector<uint8_t> table;
  std::vector<uint8_t> strokes;
  for (const TestGlyph& g : glyphs) {
    const size_t start = strokes.size() / 2;
    table.insert(table.end(), {static_cast<uint8_t>(start & 0xFF), static_cast<uint8_t>(start >> 8),
                               static_cast<uint8_t>(g.points.size() & 0xFF),
                               static_cast<uint8_t>(g.points.size() >> 8), g.width});
    for (StrokePoint p : g.points) {
      strokes.push_back(static_cast<uint8_t>(p.x));
      strokes.push_back(static_cast<uint8_t>(p.y));
    }
  }
  std::vector<uint8_t> blob;
  for (char c : kFontSignature) blob.push_back(static_cast<uint8_t>(c));
  for (char c : name) blob.push_back(static_cast<uint8_t>(c));
  blob.insert(blob.end(), {first, static_cast<uint8_t>(glyphs.size()), capHeight, descent,
                           static_cast<uint8_t>(strokes.size() & 0xFF),
                           static_cast<uint8_t>(strokes.size() >> 8)});
  blob.insert(blob.end(), table.begin(), table.end());
  blob.insert(blob.end(), strokes.begin(), strokes.end());
  return blob;
}

// "TRIP" with the glyphs 'I' (a bar from the cap line to the baseline in the middle of 10 units)
// and 'L' (the bar and a foot along the baseline), cap height 21 and descent 7.
inline std::vector<uint8_t> barFontBlob() {
  const TestGlyph bar{10, {{5, -21}, {5, 0}}};
  const TestGlyph ell{10, {{2, -21}, {2, 0}, {kPenUp, kPenUp}, {2, 0}, {8, 0}}};
  return makeFontBlob("TRIP", 'I', 21, 7, {bar, {}, {}, ell});
}

}  // namespace skorv::gfx
