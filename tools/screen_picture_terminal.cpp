/*
 * Feeds bytes to a libvterm terminal and copies the resulting grid into the screen model.
 * terminalScreen creates the emulator, writes to it, reads it and frees it within one call. utf8Of
 * converts the bytes on the way in; cellOf and textColourOf convert each cell on the way out.
 */
#include "tools/screen_picture_terminal.h"

#include <vterm.h>

#include <string>

#include "platform/screen/text_colours.h"
#include "platform/terminal/cp437.h"

namespace skorv {
namespace {

// The text-mode colour of a cell's colour; `unset` for the default colour and one beyond the 16.
uint8_t textColourOf(const VTermColor& colour, uint8_t unset) {
  // `indexed.idx` has a meaning only for an indexed colour, so it is tested last; an RGB colour
  // gives `unset`.
  if ((colour.type & VTERM_COLOR_DEFAULT_MASK) != 0 || !VTERM_COLOR_IS_INDEXED(&colour) ||
      colour.indexed.idx >= 16) {
    return unset;
  }
  // ANSI numbers red 1 and blue 4, text attributes the other way round.
  return static_cast<uint8_t>(swapRedAndBlue(colour.indexed.idx));
}

Cell cellOf(const VTermScreenCell& cell) {
  // A 0 marks an empty cell and -1 the right half of a wide character; both become spaces.
  const char32_t glyph = cell.chars[0] == 0 || cell.chars[0] == static_cast<uint32_t>(-1)
                             ? U' '
                             : static_cast<char32_t>(cell.chars[0]);
  uint8_t foreground = textColourOf(cell.fg, 7);
  if (cell.attrs.bold) foreground = static_cast<uint8_t>(foreground | 8);
  const auto background = static_cast<uint8_t>(textColourOf(cell.bg, 0) & 7);
  const auto blink = static_cast<uint8_t>(cell.attrs.blink ? 0x80 : 0);
  // Bold, blinking red on blue gives 12 | 1 << 4 | 0x80 = 0x9C.
  return {cp437FromCodePoint(glyph).value_or('?'),
          static_cast<uint8_t>(foreground | background << 4 | blink)};
}

// The bytes in UTF-8, each byte from 0x80 up as its code page 437 glyph.
std::string utf8Of(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 3);
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      text += c;
    } else {
      text += cp437Glyph(byte);
    }
  }
  return text;
}

}  // namespace

Screen terminalScreen(std::string_view bytes) {
  VTerm* vt = vterm_new(Screen::kHeight, Screen::kWidth);
  // Must come before the input, or the multi-byte glyphs would not be decoded as UTF-8.
  vterm_set_utf8(vt, 1);
  VTermScreen* vscreen = vterm_obtain_screen(vt);
  vterm_screen_reset(vscreen, 1);
  const std::string text = utf8Of(bytes);
  vterm_input_write(vt, text.data(), text.size());
  vterm_screen_flush_damage(vscreen);

  Screen screen;
  for (int y = 0; y < Screen::kHeight; ++y) {
    for (int x = 0; x < Screen::kWidth; ++x) {
      VTermScreenCell cell{};
      // VTermPos holds the row first, while setCell takes the column first.
      vterm_screen_get_cell(vscreen, VTermPos{y, x}, &cell);
      setCell(screen, x, y, cellOf(cell));
    }
  }
  VTermPos cursor{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &cursor);
  setCursor(screen, cursor.col, cursor.row);
  // The screen and state objects belong to `vt` and go with it, so the cells and cursor are read
  // before this.
  vterm_free(vt);
  return screen;
}

}  // namespace skorv
