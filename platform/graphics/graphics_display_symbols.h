// The framebuffer as text symbols in which strokes one pixel thin survive at 80x25. As Unicode
// braille, each text cell holds 2x4 dots, max-pooled: a dot is set when any pixel under it is not
// colour 0. For terminals whose fonts have no braille (the Linux console), each cell is the block
// or shade glyph of code page 437 closest to the ink of its four quarters, thin strokes counting
// as more ink than they cover so that they stay visible.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/graphics_framebuffer.h"

namespace skorv::gfx {

struct SymbolCell {
  char32_t symbol = U' ';  // U+2800-U+28FF, a block or shade, or a space for a cell without ink
  uint8_t foreground = 0;  // the commonest colour of the cell's set pixels (palette index)
  uint8_t background = 0;  // the palette index colour 0 shows
  friend bool operator==(const SymbolCell&, const SymbolCell&) = default;
};

// The framebuffer pooled onto `columns` x `rows` cells, row by row. Returns an empty vector when
// either is not positive.
std::vector<SymbolCell> poolOntoSymbols(const Framebuffer& fb, uint8_t background, int columns,
                                        int rows);

// The framebuffer pooled onto `columns` x `rows` cells of code page 437 blocks and shades (upper,
// lower, left, right half block, full block, light, medium, dark shade), row by row, each in the
// commonest colour of its set pixels. Returns an empty vector when either is not positive.
std::vector<SymbolCell> poolOntoBlocks(const Framebuffer& fb, uint8_t background, int columns,
                                       int rows);

// True when the braille symbol has the dot in `column` (0-1) and `row` (0-3) of its cell.
bool brailleHasDot(char32_t symbol, int column, int row);

// A symbol below U+10000 as UTF-8.
std::string utf8Of(char32_t symbol);

// The cells as terminal output: each row placed by a cursor move, colours by SGR 30-37/90-97 on
// 40-47/100-107, sent only where they change.
std::string symbolsToTerminal(const std::vector<SymbolCell>& cells, int columns);
// Text row `row` (1-based) of `columns` blanks in the colour the background index shows (as a
// direct colour), as terminal output that leaves the cursor on that row.
std::string backgroundRowToTerminal(int row, int columns, uint8_t background);

}  // namespace skorv::gfx
