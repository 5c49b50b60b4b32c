/*
 * Translates between code page 437 bytes and Unicode in both directions, starting from one table
 * of 256 code points. A second table, derived from the first at compile time, holds the UTF-8
 * bytes of each glyph, so showing a byte is a single lookup. The way back searches the code
 * points, and the key decoder uses it to turn typed characters into key bytes. Both tables are
 * constant, so calls may come in any order.
 */
#include "platform/terminal/cp437.h"

#include <array>

namespace skorv {
namespace {

// The code point each byte shows; 0 shows as a space, 0x20-0x7E are ASCII.
constexpr std::array<char32_t, 256> kCodePoints = [] {
  constexpr char32_t kControlPictures[32] = {
      U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
      U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
      U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
      U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};
  // Indexed by byte minus 128: U+00E9 at index 2 is the glyph of byte 130.
  constexpr char32_t kHigh[128] = {
      U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
      U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
      U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
      U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
      U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
      U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
      U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
      U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
      U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
      U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
      U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
      U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
      U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
      U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
      U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
      U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0'};
  std::array<char32_t, 256> table{};
  for (size_t i = 0; i < 32; ++i) table[i] = kControlPictures[i];
  for (size_t i = 32; i < 127; ++i) table[i] = static_cast<char32_t>(i);
  // 127 belongs to neither array, and the ASCII loop stops before it.
  table[127] = U'\u2302';
  for (size_t i = 0; i < 128; ++i) table[128 + i] = kHigh[i];
  return table;
}();

struct Utf8Glyph {
  std::array<char, 4> bytes{};
  uint8_t length = 0;
};

// U+00E9 takes the two-byte branch and gives C3 A9; U+2302 takes the three-byte one and gives E2
// 8C 82.
constexpr Utf8Glyph encodeUtf8(char32_t c) {
  Utf8Glyph g;
  auto put = [&g](uint32_t b) { g.bytes[g.length++] = static_cast<char>(b); };
  const auto u = static_cast<uint32_t>(c);
  if (u < 0x80) {
    put(u);
  } else if (u < 0x800) {
    put(0xC0 | (u >> 6));
    put(0x80 | (u & 0x3F));
  } else {
    put(0xE0 | (u >> 12));  // every glyph of the table lies in the basic multilingual plane
    put(0x80 | ((u >> 6) & 0x3F));
    put(0x80 | (u & 0x3F));
  }
  return g;
}

constexpr std::array<Utf8Glyph, 256> kGlyphs = [] {
  std::array<Utf8Glyph, 256> glyphs{};
  for (size_t i = 0; i < 256; ++i) glyphs[i] = encodeUtf8(kCodePoints[i]);
  return glyphs;
}();

}  // namespace

// The view points into the constant table, so it stays valid for the whole run.
std::string_view cp437Glyph(uint8_t byte) {
  const Utf8Glyph& g = kGlyphs[byte];
  return {g.bytes.data(), g.length};
}

// Control code points such as U+0009 give nullopt, because the table holds pictures in their
// places. A picture gives its control byte: U+263A returns 1.
std::optional<uint8_t> cp437FromCodePoint(char32_t codePoint) {
  if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<uint8_t>(codePoint);
  // Starts at 1 because entry 0 is a space, which must come back as 32.
  for (size_t i = 1; i < kCodePoints.size(); ++i) {
    if (kCodePoints[i] == codePoint) return static_cast<uint8_t>(i);
  }
  return std::nullopt;
}

}  // namespace skorv
