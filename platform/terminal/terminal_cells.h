// A terminal's text as a grid of cells, made from the bytes this system sends to a terminal: the
// renderer's frames and the graphics' pictures. A console that is shown by writing its cells (the
// Windows console) takes the same bytes as a terminal through it.
//
// Understood: cursor moves (CSI row;column H), erasing the whole display (CSI 2 J), SGR 0, 30-37,
// 39, 40-47, 49, 90-97 and 100-107 (5, blink, is taken and not shown), the cursor shown and hidden
// (CSI ? 25 h/l), carriage return, line feed and backspace, and UTF-8 text below U+10000. Any other
// CSI sequence is skipped whole, any other escape with the one byte after it. Nothing wraps or
// scrolls: text past the last column or row is dropped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace skorv {

// The colours of a cell as the PC gives them: foreground in the low four bits, background in the
// high four (bright backgrounds included).
inline constexpr uint8_t kNormalCellColours = 0x07;

struct TerminalCell {
  char16_t glyph = u' ';
  uint8_t colours = kNormalCellColours;
  friend bool operator==(const TerminalCell&, const TerminalCell&) = default;
};

// The changed part of a row, columns `first` to `last`; first > last when nothing changed.
struct RowChange {
  int first = 0;
  int last = -1;
};

struct TerminalCells {
  int columns = 0;
  int rows = 0;
  std::vector<TerminalCell> cells;  // row by row
  std::vector<RowChange> changes;   // per row, since the last takeChanges
  int cursorX = 0;
  int cursorY = 0;
  bool cursorVisible = true;
  uint8_t colours = kNormalCellColours;  // what text is written in
  std::string pending;  // the start of a sequence or character that the next bytes complete
};

// A blank grid of the size, cursor at the upper-left corner, every row changed.
void resetCells(TerminalCells& grid, int columns, int rows);
// Applies the bytes to the grid, recording which cells changed.
void interpretBytes(TerminalCells& grid, std::string_view bytes);
// The changes recorded so far, which are then forgotten.
std::vector<RowChange> takeChanges(TerminalCells& grid);

}  // namespace skorv
