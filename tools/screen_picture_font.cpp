/*
 * Builds the 256 glyphs of the screen pictures from a PSF1 font. loadGlyphSet reads the file and
 * glyphSetFromPsf checks its header, maps code points to glyph numbers with unicodeTable, and
 * copies the rows for each byte's character. A failure travels back in `error`; the set may then
 * be partly filled, so test `error` before using it.
 */
#include "tools/screen_picture_font.h"

#include <zlib.h>

#include <cstdio>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/terminal/cp437.h"

namespace skorv {
namespace {

constexpr uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr uint8_t kMode512 = 0x01;
constexpr uint8_t kModeHasTable = 0x02;
constexpr uint16_t kSequenceStart = 0xFFFE;
constexpr uint16_t kGlyphEnd = 0xFFFF;
// Two magic bytes, the mode and the glyph height; the bitmaps follow directly.
constexpr size_t kHeaderSize = 4;

// The code point of a UTF-8 glyph of at most three bytes.
char32_t codePointOf(std::string_view utf8) {
  // Going through uint8_t prevents sign extension. The bytes E2 96 88 give 0x2000 | 0x580 | 0x08 =
  // U+2588. The text must not be empty.
  const auto b = [&utf8](size_t i) { return static_cast<char32_t>(static_cast<uint8_t>(utf8[i])); };
  if (utf8.size() == 1) return b(0);
  if (utf8.size() == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
}

std::string hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// Every code point of the Unicode table, with the first glyph that lists it. The table holds, for
// each glyph, 16-bit code points up to 0xFFFF; a 0xFFFE starts sequences, which name no single
// character and are skipped up to the glyph's end.
std::optional<std::unordered_map<char32_t, size_t>> unicodeTable(std::span<const uint8_t> table,
                                                                 size_t glyphCount) {
  std::unordered_map<char32_t, size_t> glyphOf;
  size_t glyph = 0;
  bool inSequences = false;
  // `i + 1` keeps an odd last byte from being read as half an entry. Entries are little-endian: 88
  // 25 is 0x2588.
  for (size_t i = 0; i + 1 < table.size() && glyph < glyphCount; i += 2) {
    const auto entry = static_cast<uint16_t>(table[i] | (table[i + 1] << 8));
    if (entry == kGlyphEnd) {
      ++glyph;
      inSequences = false;
    } else if (entry == kSequenceStart) {
      inSequences = true;
    } else if (!inSequences) {
      // emplace leaves an existing key alone, which is what makes the first glyph win.
      glyphOf.emplace(entry, glyph);
    }
  }
  // Each glyph needs its end mark, so a table cut off before the last one is refused.
  if (glyph < glyphCount) return std::nullopt;
  return glyphOf;
}

// The whole file, inflated when it is gzip-compressed (zlib reads plain files as they are).
std::optional<std::vector<uint8_t>> readFontFile(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::vector<uint8_t> bytes;
  uint8_t buffer[8192];
  int n = 0;
  while ((n = gzread(file, buffer, sizeof buffer)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  // gzread ends with 0 at the end of the file and a negative number on an error. gzclose stands
  // first in the condition below so that it runs in either case, and it also reports a gzip stream
  // that stopped midway.
  const bool complete = n == 0;
  if (gzclose(file) != Z_OK || !complete) return std::nullopt;
  return bytes;
}

}  // namespace

GlyphSetLoad glyphSetFromPsf(std::span<const uint8_t> psf) {
  GlyphSetLoad load;
  // The size is tested first, so the four header bytes can be read from here on.
  if (psf.size() < kHeaderSize || psf[0] != kPsf1Magic[0] || psf[1] != kPsf1Magic[1]) {
    load.error = "not a PSF1 font";
    return load;
  }
  const uint8_t mode = psf[2];
  const size_t height = psf[3];
  const size_t glyphCount = (mode & kMode512) ? 512 : 256;
  if (height != kGlyphHeight) {
    load.error = "glyphs are " + std::to_string(height) + " rows high, not 16";
    return load;
  }
  // With 256 glyphs the table starts at 4 + 256 * 16 = 4100, with 512 at 8196. A file that reaches
  // this point holds all its bitmaps, so the subspan and the row copies below stay inside it.
  const size_t tableStart = kHeaderSize + glyphCount * height;
  if (!(mode & kModeHasTable) || psf.size() < tableStart) {
    load.error = "no Unicode table";
    return load;
  }
  const auto glyphOf = unicodeTable(psf.subspan(tableStart), glyphCount);
  if (!glyphOf) {
    load.error = "the Unicode table ends early";
    return load;
  }
  for (size_t byte = 0; byte < 256; ++byte) {
    const char32_t c = codePointOf(cp437Glyph(static_cast<uint8_t>(byte)));
    const auto found = glyphOf->find(c);
    if (found == glyphOf->end()) {
      load.error = "no glyph for U+" + hex(c, 4) + " (code page 437 byte " +
                   hex(static_cast<uint32_t>(byte), 2) + ")";
      return load;
    }
    // Glyph 65 starts at 4 + 65 * 16 = 1044.
    const size_t at = kHeaderSize + found->second * height;
    for (size_t row = 0; row < height; ++row) load.set.glyphs[byte][row] = psf[at + row];
  }
  return load;
}

GlyphSetLoad loadGlyphSet(const std::string& path) {
  const auto bytes = readFontFile(path);
  if (!bytes) return GlyphSetLoad{{}, path + ": cannot be read"};
  GlyphSetLoad load = glyphSetFromPsf(*bytes);
  if (!load.error.empty()) load.error = path + ": " + load.error;
  return load;
}

}  // namespace skorv
