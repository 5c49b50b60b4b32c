/*
 * Checks a table of bytes and glyphs in both directions: cp437Glyph gives a byte's glyph as UTF-8
 * text, and cp437FromCodePoint leads from a code point back to the byte. The decoder below joins
 * the two. A loop over the bytes shows that the mapping can be reversed, and a list of fixed pairs
 * pins which glyph belongs to which byte, which a round trip alone could not show.
 */
#include "platform/terminal/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace skorv {
namespace {

// The code point of a whole UTF-8 glyph, or nullopt when it is not exactly one well-formed one.
std::optional<char32_t> decodeOneCodePoint(std::string_view s) {
  if (s.empty()) return std::nullopt;
  const auto lead = static_cast<uint8_t>(s[0]);
  // 0x80 to 0xBF only continue a character, and 0xC0 and 0xC1 could only begin an overlong form,
  // so they get length 0 and are refused.
  const size_t length = lead < 0x80    ? 1
                        : lead >= 0xF0 ? 4
                        : lead >= 0xE0 ? 3
                        : lead >= 0xC2 ? 2
                                       : 0;
  if (length == 0 || s.size() != length) return std::nullopt;
  // The mask drops the length marker of the lead byte. For E2 98 BA, 0x7F >> 3 is 0x0F and leaves
  // 2; the loop then shifts in 0x18 and 0x3A, which gives 0x263A.
  char32_t c = length == 1 ? lead : lead & (0x7Fu >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto b = static_cast<uint8_t>(s[i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b & 0x3Fu);
  }
  return c;
}

TEST(Cp437, EveryByteButZeroRoundTripsThroughItsGlyph) {
  std::set<std::string_view> seen;
  // Byte 0 is left out because it shares the space with byte 32 and cannot come back as itself.
  for (int b = 1; b < 256; ++b) {
    const std::string_view glyph = cp437Glyph(static_cast<uint8_t>(b));
    SCOPED_TRACE("byte " + std::to_string(b));
    const auto codePoint = decodeOneCodePoint(glyph);
    ASSERT_TRUE(codePoint.has_value()) << "not one UTF-8 character";
    EXPECT_EQ(cp437FromCodePoint(*codePoint), std::optional<uint8_t>(static_cast<uint8_t>(b)));
    EXPECT_TRUE(seen.insert(glyph).second) << "glyph shared with another byte";
  }
}

TEST(Cp437, GlyphsOfTheCharacterSet) {
  const struct {
    uint8_t byte;
    std::string_view glyph;
  } cases[] = {
      {0x00, " "},      {0x01, "☺"}, {0x02, "☻"}, {0x03, "♥"}, {0x07, "•"}, {0x08, "◘"},
      {0x0A, "◙"},      {0x0D, "♪"}, {0x0F, "☼"}, {0x10, "►"}, {0x13, "‼"}, {0x14, "¶"},
      {0x15, "§"},      {0x1B, "←"}, {0x1C, "∟"}, {0x1F, "▼"}, {' ', " "},  {'A', "A"},
      {'~', "~"},       {0x7F, "⌂"}, {0x80, "Ç"}, {0x82, "é"}, {0x9E, "₧"}, {0xA9, "⌐"},
      {0xB0, "░"},      {0xB3, "│"}, {0xC4, "─"}, {0xC9, "╔"}, {0xCD, "═"}, {0xDB, "█"},
      {0xDF, "▀"},      {0xE1, "ß"}, {0xE6, "µ"}, {0xF9, "∙"}, {0xFA, "·"}, {0xFE, "■"},
      {0xFF, "\u00A0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp437Glyph(c.byte), c.glyph) << "byte " << int{c.byte};
  }
}

TEST(Cp437, CodePointsWithoutAByte) {
  for (char32_t c : {U'\0', U'\u0001', U'\u007F', U'\u20AC', U'\u00E3', U'\U0001F600'}) {
    EXPECT_EQ(cp437FromCodePoint(c), std::nullopt) << "U+" << std::hex << uint32_t{c};
  }
  EXPECT_EQ(cp437FromCodePoint(U' '), std::optional<uint8_t>(32)) << "a space is 32, never 0";
}

}  // namespace
}  // namespace skorv
