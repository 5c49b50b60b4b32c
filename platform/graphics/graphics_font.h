// The graphics facility's stroked font format, and reading a font held in memory.
//
// A font blob is little-endian bytes:
//   header (14 bytes): "STRK", the font's internal name (4 bytes, e.g. "TRIP"), the code of the
//     first glyph, the glyph count, the cap height and the descent in design units (how far the
//     capitals stand above the baseline and the descenders reach below it), and the length of the
//     stroke data in bytes (16 bits);
//   glyph table (5 bytes a glyph): the glyph's first stroke point (16 bits, an index of points
//     into the stroke data), its point count (16 bits) and its advance width in design units;
//   stroke data: points of two signed bytes (x, y); x counts from the glyph's left edge, y from the
//     baseline, growing downward; the point (-128, -128) lifts the pen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace skorv::gfx {

inline constexpr std::string_view kFontSignature = "STRK";
inline constexpr size_t kFontHeaderSize = 14;
inline constexpr size_t kGlyphEntrySize = 5;
inline constexpr int8_t kPenUp = -128;

// The stroked fonts the facility has a place for, by internal name; a font's number is its index
// plus one (0 is the facility's own font, which draws nothing here: no bitmap font is carried).
inline constexpr std::array<std::string_view, 4> kFontNames = {"TRIP", "LITT", "SANS", "GOTH"};

struct StrokePoint {
  int8_t x = 0;
  int8_t y = 0;
  bool penUp() const { return x == kPenUp && y == kPenUp; }
};

struct Glyph {
  std::span<const uint8_t> points;  // two bytes a point
  uint8_t width = 0;
  size_t pointCount() const { return points.size() / 2; }
  StrokePoint point(size_t i) const {
    return {static_cast<int8_t>(points[2 * i]), static_cast<int8_t>(points[2 * i + 1])};
  }
};

// A validated font blob; it refers to the blob's memory, which must outlive it.
struct StrokedFont {
  std::string_view name;
  uint8_t firstChar = 0;
  uint8_t glyphCount = 0;
  uint8_t capHeight = 0;
  uint8_t descent = 0;
  std::span<const uint8_t> glyphTable;
  std::span<const uint8_t> strokes;
};

// Reads and checks a font blob: signature, a name from kFontNames, and every table entry and
// point inside the blob. Returns nullopt for anything else.
std::optional<StrokedFont> readStrokedFont(std::span<const uint8_t> blob);

// The font number for an internal name (1 for "TRIP" ...), or nullopt for a name without a place.
std::optional<int> fontNumberOf(std::string_view name);

// The glyph of a character, or nullopt when the font has none for it.
std::optional<Glyph> glyphOf(const StrokedFont& font, uint8_t character);

}  // namespace skorv::gfx
