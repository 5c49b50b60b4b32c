/*
 * Turns a blob into a StrokedFont whose name, glyph table and strokes are views into the blob's
 * memory. readStrokedFont makes the bounds checks once, with fontNumberOf deciding which names are
 * accepted. glyphOf then slices the strokes without checking the table again, so it relies on a
 * font that came from readStrokedFont.
 */
#include "platform/graphics/graphics_font.h"

#include <algorithm>

namespace skorv::gfx {
namespace {

// The caller makes sure that offset + 1 lies inside `bytes`. Bytes 0x34 0x12 give 0x1234.
uint16_t u16At(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::string_view nameOf(std::span<const uint8_t> blob) {
  return {reinterpret_cast<const char*>(blob.data()) + kFontSignature.size(), 4};
}

}  // namespace

std::optional<int> fontNumberOf(std::string_view name) {
  const auto* found = std::find(kFontNames.begin(), kFontNames.end(), name);
  if (found == kFontNames.end()) return std::nullopt;
  return static_cast<int>(found - kFontNames.begin()) + 1;
}

std::optional<StrokedFont> readStrokedFont(std::span<const uint8_t> blob) {
  if (blob.size() < kFontHeaderSize) return std::nullopt;
  if (!std::equal(kFontSignature.begin(), kFontSignature.end(), blob.begin())) return std::nullopt;
  StrokedFont font;
  font.name = nameOf(blob);
  if (!fontNumberOf(font.name)) return std::nullopt;
  font.firstChar = blob[8];
  font.glyphCount = blob[9];
  font.capHeight = blob[10];
  font.descent = blob[11];
  const size_t strokeBytes = u16At(blob, 12);
  const size_t tableBytes = size_t{font.glyphCount} * kGlyphEntrySize;
  // The last character code has to fit a byte: first code 32 with 224 glyphs ends at 255 and
  // passes, 225 glyphs are refused.
  if (font.glyphCount == 0 || font.firstChar + size_t{font.glyphCount} > 256) return std::nullopt;
  // The sizes must add up exactly, so trailing bytes are refused as well as a short blob.
  if (strokeBytes % 2 != 0 || blob.size() != kFontHeaderSize + tableBytes + strokeBytes) {
    return std::nullopt;
  }
  font.glyphTable = blob.subspan(kFontHeaderSize, tableBytes);
  font.strokes = blob.subspan(kFontHeaderSize + tableBytes);
  for (size_t g = 0; g < font.glyphCount; ++g) {
    const size_t first = u16At(font.glyphTable, g * kGlyphEntrySize);
    const size_t count = u16At(font.glyphTable, g * kGlyphEntrySize + 2);
    // Table entries count points of two bytes: first 10 and count 5 need 30 stroke bytes.
    if ((first + count) * 2 > strokeBytes) return std::nullopt;
  }
  return font;
}

std::optional<Glyph> glyphOf(const StrokedFont& font, uint8_t character) {
  if (character < font.firstChar || character - font.firstChar >= font.glyphCount) {
    return std::nullopt;
  }
  const size_t entry = size_t{static_cast<uint8_t>(character - font.firstChar)} * kGlyphEntrySize;
  const size_t first = u16At(font.glyphTable, entry);
  const size_t count = u16At(font.glyphTable, entry + 2);
  return Glyph{font.strokes.subspan(first * 2, count * 2), font.glyphTable[entry + 4]};
}

}  // namespace skorv::gfx
