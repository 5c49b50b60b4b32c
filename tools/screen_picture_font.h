// The 8x16 glyphs of the screen pictures: one for every code page 437 byte, taken from a PSF1
// console font by its Unicode table.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace skorv {

// The VGA 8x16 font of Debian's console-data, which has a glyph for every code page 437 byte.
inline constexpr char kPictureFontPath[] = "/usr/share/consolefonts/default8x16.psf.gz";

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;

// The glyph of every code page 437 byte: 16 rows of 8 pixels, the leftmost pixel in bit 7.
struct GlyphSet {
  std::array<std::array<uint8_t, kGlyphHeight>, 256> glyphs{};
};

// A glyph set, or why there is none (`error` empty on success).
struct GlyphSetLoad {
  GlyphSet set;
  std::string error;
};

// Picks the glyph of each byte from the bytes of a PSF1 font of height 16 with a Unicode table:
// the glyph listed for the byte's Unicode character (byte 0 takes the space's). Fails when the
// bytes are not such a font or when a character has no glyph in it.
GlyphSetLoad glyphSetFromPsf(std::span<const uint8_t> psf);

// Reads a PSF1 font file, gzip-compressed or not, and picks the glyphs as glyphSetFromPsf does.
// Fails when the file cannot be read, and as glyphSetFromPsf fails.
GlyphSetLoad loadGlyphSet(const std::string& path);

}  // namespace skorv
