/*
 * Pools a framebuffer into braille cells and writes cells as terminal output. poolOntoSymbols cuts
 * the picture into two dots across and four down per cell, sets a dot for any ink under it and
 * lets the set pixels vote on the colour. symbolsToTerminal takes the cells in the same row-by-row
 * order, so it needs the column count they were pooled with.
 */
#include "platform/graphics_display_symbols.h"

#include <algorithm>
#include <array>
#include <vector>

namespace skorv::gfx {
namespace {

constexpr int kDotsAcross = 2;
constexpr int kDotsDown = 4;
// The braille bit of the dot in column c (0-1), row r (0-3) of a cell.
constexpr std::array<std::array<uint8_t, kDotsDown>, kDotsAcross> kBrailleBit = {
    {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}}};

// The pixels [first, last) of dot `index` of `dots` across `pixels`, never empty.
std::pair<int, int> span(int index, int dots, int pixels) {
  // With 160 dots across 640 pixels, dot 1 covers [4, 8). With 160 dots across 100 pixels, dots 0
  // and 1 both cover [0, 1): neighbours share a pixel and no dot is left without one.
  const int first = std::min(index * pixels / dots, pixels - 1);
  return {first, std::max(first + 1, (index + 1) * pixels / dots)};
}

// span() of every dot of `dots` across `pixels`, in order.
std::vector<std::pair<int, int>> spans(int dots, int pixels) {
  std::vector<std::pair<int, int>> all;
  all.reserve(static_cast<size_t>(dots));
  for (int index = 0; index < dots; ++index) all.push_back(span(index, dots, pixels));
  return all;
}

// ANSI colour numbers of the palette colours 0-7 (the palette orders red and blue the other way).
constexpr std::array<int, 8> kAnsiOrder = {0, 4, 2, 6, 1, 5, 3, 7};

std::string sgrOf(uint8_t foreground, uint8_t background) {
  // Bit 3 of the palette index selects the bright range: index 12 is 4 + 8, its low bits map to
  // ANSI 1, so the foreground is 91.
  const int fg = kAnsiOrder[foreground & 7] + (foreground & 8 ? 90 : 30);
  const int bg = kAnsiOrder[background & 7] + (background & 8 ? 100 : 40);
  return "\x1b[" + std::to_string(fg) + ";" + std::to_string(bg) + "m";
}

}  // namespace

std::vector<SymbolCell> poolOntoSymbols(const Framebuffer& fb, uint8_t background, int columns,
                                        int rows) {
  if (columns <= 0 || rows <= 0 || fb.width <= 0 || fb.height <= 0) return {};
  std::vector<SymbolCell> cells;
  cells.reserve(static_cast<size_t>(columns * rows));
  // The spans are the same for each cell row or column, so they are worked out once, before the
  // loops.
  const std::vector<std::pair<int, int>> across = spans(columns * kDotsAcross, fb.width);
  const std::vector<std::pair<int, int>> down = spans(rows * kDotsDown, fb.height);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      std::array<int, 16> votes{};
      uint8_t dots = 0;
      for (int dx = 0; dx < kDotsAcross; ++dx) {
        for (int dy = 0; dy < kDotsDown; ++dy) {
          const auto [x0, x1] = across[static_cast<size_t>(column * kDotsAcross + dx)];
          const auto [y0, y1] = down[static_cast<size_t>(row * kDotsDown + dy)];
          for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
              // The mask keeps the index within the 16 vote counters.
              const uint8_t pixel = fb.at(x, y) & 0x0F;
              if (pixel == 0) continue;
              ++votes[pixel];
              dots |= kBrailleBit[static_cast<size_t>(dx)][static_cast<size_t>(dy)];
            }
          }
        }
      }
      // On a tie the lowest palette index wins. Colour 0 gets no votes, so a cell with ink never
      // ends up with foreground 0.
      const auto commonest = std::max_element(votes.begin(), votes.end());
      SymbolCell cell;
      cell.background = static_cast<uint8_t>(background & 0x0F);
      if (dots != 0) {
        // The dot bits are the offset into the braille block: top left 0x01 and bottom right 0x80
        // give U+2881.
        cell.symbol = U'\u2800' + dots;
        cell.foreground = static_cast<uint8_t>(commonest - votes.begin());
      }
      cells.push_back(cell);
    }
  }
  return cells;
}

std::string utf8Of(char32_t symbol) {
  std::string out;
  if (symbol < 0x80) {
    out += static_cast<char>(symbol);
  } else if (symbol < 0x800) {
    out += static_cast<char>(0xC0 | (symbol >> 6));
    out += static_cast<char>(0x80 | (symbol & 0x3F));
  } else {
    // Three bytes carry 4, 6 and 6 bits: U+2881 becomes E2 A2 81.
    out += static_cast<char>(0xE0 | (symbol >> 12));
    out += static_cast<char>(0x80 | ((symbol >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (symbol & 0x3F));
  }
  return out;
}

std::string symbolsToTerminal(const std::vector<SymbolCell>& cells, int columns) {
  std::string out;
  if (columns <= 0) return out;
  std::string lastSgr;
  for (size_t i = 0; i < cells.size(); ++i) {
    const int column = static_cast<int>(i) % columns;
    // Terminal rows count from 1: at 80 columns, cell 80 starts row 2.
    if (column == 0) out += "\x1b[" + std::to_string(static_cast<int>(i) / columns + 1) + ";1H";
    const std::string sgr = sgrOf(cells[i].foreground, cells[i].background);
    // lastSgr starts empty, so the first cell sends its colours; they then carry over cursor moves
    // into the next row.
    if (sgr != lastSgr) out += sgr, lastSgr = sgr;
    out += utf8Of(cells[i].symbol);
  }
  // The reset keeps the last cell's colours from spilling into later output.
  return out + "\x1b[0m";
}

}  // namespace skorv::gfx
