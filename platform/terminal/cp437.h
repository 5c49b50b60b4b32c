// Code page 437, the character set of the screen model, as the terminal shows it: every byte has a
// UTF-8 glyph (the control bytes 0x01-0x1F and 0x7F as the pictures a PC screen shows for them).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace skorv {

// The UTF-8 glyph for a code page 437 byte; byte 0 shows as a space. Never empty.
std::string_view cp437Glyph(uint8_t byte);

// The code page 437 byte whose glyph is this Unicode code point (a space is 32, never 0), or
// nullopt when no byte shows it.
std::optional<uint8_t> cp437FromCodePoint(char32_t codePoint);

}  // namespace skorv
