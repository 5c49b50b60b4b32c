/*
 * Runs terminal output through a libvterm emulator and reports the first cell where the result
 * departs from a screen model. Both sides are turned into ShownCell values, the emulator's by
 * cell() and the model's by expectedCell(), so compareWithModel() needs only an equality test. The
 * emulator keeps its state between feed() calls, so output may arrive in several pieces before
 * anything is read back.
 */
#include "virtual_terminal.h"

#include <array>

#include "platform/terminal/cp437.h"

namespace skorv {
namespace {

// An RGB colour gives -1 too, so it cannot be told from the default.
int paletteIndex(const VTermColor& colour) {
  return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -1;
}

// Takes exactly one valid, non-empty UTF-8 character, because the length of the view sets the lead
// byte's mask. For E2 96 88 the mask is 0x7F >> 3 = 0x0F, which leaves 2, and the two continuation
// bytes then make 0x2588.
char32_t codePointOf(std::string_view utf8) {
  const auto lead = static_cast<uint8_t>(utf8[0]);
  if (lead < 0x80) return lead;
  const size_t length = utf8.size();
  char32_t c = lead & (0x7Fu >> length);
  for (size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<uint8_t>(utf8[i]) & 0x3Fu);
  return c;
}

std::string describe(const ShownCell& c) {
  return "U+" + std::to_string(static_cast<uint32_t>(c.codePoint)) + " fg " +
         std::to_string(c.foreground) + " bg " + std::to_string(c.background) +
         (c.blink ? " blink" : "");
}

}  // namespace

VirtualTerminal::VirtualTerminal(int columnCount, int rowCount)
    : vt(vterm_new(rowCount, columnCount)), columns(columnCount), rows(rowCount) {
  vterm_set_utf8(vt, 1);
  screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
}

// The screen belongs to vt and is released with it.
VirtualTerminal::~VirtualTerminal() {
  vterm_free(vt);
}

void VirtualTerminal::feed(std::string_view bytes) {
  vterm_input_write(vt, bytes.data(), bytes.size());
}

ShownCell VirtualTerminal::cell(int column, int row) const {
  VTermScreenCell c{};
  vterm_screen_get_cell(screen, VTermPos{row, column}, &c);
  return ShownCell{c.chars[0], paletteIndex(c.fg), paletteIndex(c.bg), c.attrs.blink != 0};
}

int VirtualTerminal::cursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
  return pos.col;
}

int VirtualTerminal::cursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
  return pos.row;
}

ShownCell expectedCell(const Cell& cell) {
  // The PC numbers its colours blue-green-red, SGR red-green-blue.
  static constexpr std::array<int, 8> kSgrOrder = {0, 4, 2, 6, 1, 5, 3, 7};
  const int fg = cell.attr & 0x0F;
  const int bg = (cell.attr >> 4) & 0x07;
  // The table reorders only the low three bits; brightness (8) is added back. Attribute 0x9E gives
  // foreground 14, so 3 + 8 = 11, background 1, so 4, and blink.
  return ShownCell{codePointOf(cp437Glyph(cell.ch)),
                   kSgrOrder[static_cast<size_t>(fg & 7)] + (fg & 8),
                   kSgrOrder[static_cast<size_t>(bg)], (cell.attr & 0x80) != 0};
}

std::string compareWithModel(const VirtualTerminal& terminal, const Screen& screen, int originX,
                             int originY) {
  for (int row = 0; row < terminal.rows; ++row) {
    for (int column = 0; column < terminal.columns; ++column) {
      const int x = originX + column;
      const int y = originY + row;
      const ShownCell shown = terminal.cell(column, row);
      // Past the model's right or bottom edge the terminal must be untouched, in default colours.
      // Only the upper bounds are checked, so the origin must not be negative.
      const ShownCell wanted =
          x < Screen::kWidth && y < Screen::kHeight ? expectedCell(screen.at(x, y)) : ShownCell{};
      if (shown != wanted) {
        return "terminal cell (" + std::to_string(column) + "," + std::to_string(row) + ") shows " +
               describe(shown) + ", model wants " + describe(wanted);
      }
    }
  }
  return "";
}

}  // namespace skorv
