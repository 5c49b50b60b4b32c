#include "platform/graphics/graphics_display_symbols.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/screen/text_colours.h"

namespace skorv::gfx {
namespace {

constexpr int kDotsAcross = 2;
constexpr int kDotsDown = 4;
// The braille bit of the dot in column c (0-1), row r (0-3) of a cell.
constexpr std::array<std::array<uint8_t, kDotsDown>, kDotsAcross> kBrailleBit = {
    {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}}};

// A run of pixels or of dots: [first, last).
struct Range {
  int first = 0;
  int last = 0;
};

// The pixels of dot `index` of `dots` across `pixels`, never empty. With fewer dots than pixels
// the dots share the pixels out between them; with more, each dot pools one pixel, and a pixel
// can be pooled by several dots.
Range pixelsOfDot(int index, int dots, int pixels) {
  const int first = std::min(index * pixels / dots, pixels - 1);
  return {first, std::max(first + 1, (index + 1) * pixels / dots)};
}

// pixelsOfDot() of every dot of `dots` across `pixels`, in order.
std::vector<Range> pixelsOfEachDot(int dots, int pixels) {
  std::vector<Range> all;
  all.reserve(static_cast<size_t>(dots));
  for (int index = 0; index < dots; ++index) all.push_back(pixelsOfDot(index, dots, pixels));
  return all;
}

// For every pixel across `pixels`, the dots of `dots` that pool it: the inverse of
// pixelsOfEachDot(), a run of dots because the dots' pixels never go back.
std::vector<Range> dotsOfEachPixel(int dots, int pixels) {
  std::vector<Range> all(static_cast<size_t>(pixels), Range{dots, 0});
  for (int index = 0; index < dots; ++index) {
    const Range span = pixelsOfDot(index, dots, pixels);
    for (int pixel = span.first; pixel < span.last; ++pixel) {
      Range& of = all[static_cast<size_t>(pixel)];
      of.first = std::min(of.first, index);
      of.last = index + 1;
    }
  }
  return all;
}

// What the set pixels under one cell add up to.
struct CellInk {
  uint8_t dots = 0;                     // the braille bits of the dots with a set pixel
  std::array<uint32_t, 16> votes = {};  // by colour: the set pixels of that colour, once a dot
};

// Adds one pixel, pooled by `dots` across and lying in dot row `dotRow` of its cells, to the
// cells' ink when it is set.
void poolPixel(uint8_t pixel, const Range& dots, size_t dotRow, std::vector<CellInk>& ink) {
  const auto colour = static_cast<size_t>(pixel & 0x0F);
  if (colour == 0) return;
  for (int dot = dots.first; dot < dots.last; ++dot) {
    CellInk& cell = ink[static_cast<size_t>(dot / kDotsAcross)];
    cell.dots |= kBrailleBit[static_cast<size_t>(dot % kDotsAcross)][dotRow];
    ++cell.votes[colour];
  }
}

// Rows with ink are looked at a machine word of pixels at a time.
constexpr size_t kWord = sizeof(uint64_t);

// True when any of the `count` pixels from `pixels` is set (not colour 0).
bool anySet(const uint8_t* pixels, size_t count) {
  uint8_t any = 0;
  for (size_t i = 0; i < count; ++i) any |= pixels[i];
  return (any & 0x0F) != 0;
}

// Adds the set pixels of one pixel row, which lies in dot row `dotRow` of its cells, to the
// cells' ink; `across` gives the dots of each pixel. A row without ink is passed over at once, and
// unset pixels in the others a word at a time.
void poolPixelRow(const uint8_t* pixels, const std::vector<Range>& across, size_t dotRow,
                  std::vector<CellInk>& ink) {
  const size_t width = across.size();
  const size_t inWords = width - width % kWord;
  if (anySet(pixels, inWords)) {
    for (size_t x = 0; x < inWords; x += kWord) {
      if (!anySet(pixels + x, kWord)) continue;
      for (size_t i = x; i < x + kWord; ++i) poolPixel(pixels[i], across[i], dotRow, ink);
    }
  }
  for (size_t x = inWords; x < width; ++x) poolPixel(pixels[x], across[x], dotRow, ink);
}

// The ink of a cell's four quarters (upper left, upper right, lower left, lower right), each from
// 0 (paper) to 1 (ink).
using QuarterInk = std::array<double, 4>;

// A quarter counts as inked once this share of it is: a stroke one or two pixels thin still
// shows, and the inside of a letter stays open.
constexpr double kStrokeBoost = 2.5;

// The block and shade glyphs of code page 437, by the ink of their quarters.
struct BlockGlyph {
  char32_t symbol;
  QuarterInk ink;
};
constexpr BlockGlyph kBlockGlyphs[] = {
    {U' ', {0, 0, 0, 0}},
    {U'\u2580', {1, 1, 0, 0}},          // upper half block
    {U'\u2584', {0, 0, 1, 1}},          // lower half block
    {U'\u258C', {1, 0, 1, 0}},          // left half block
    {U'\u2590', {0, 1, 0, 1}},          // right half block
    {U'\u2588', {1, 1, 1, 1}},          // full block
    {U'\u2591', {.25, .25, .25, .25}},  // light shade
    {U'\u2592', {.5, .5, .5, .5}},      // medium shade
    {U'\u2593', {.75, .75, .75, .75}},  // dark shade
};

// The glyph whose quarters come closest to `ink` (least squares; on a tie the first).
char32_t closestBlock(const QuarterInk& ink) {
  double best = 5;
  char32_t symbol = U' ';
  for (const BlockGlyph& glyph : kBlockGlyphs) {
    double error = 0;
    for (size_t quarter = 0; quarter < 4; ++quarter) {
      const double difference = glyph.ink[quarter] - ink[quarter];
      error += difference * difference;
    }
    if (error < best) {
      best = error;
      symbol = glyph.symbol;
    }
  }
  return symbol;
}

void appendSgr(std::string& out, uint8_t foreground, uint8_t background) {
  const int fg = swapRedAndBlue(foreground & 7) + (foreground & 8 ? 90 : 30);
  const int bg = swapRedAndBlue(background & 7) + (background & 8 ? 100 : 40);
  out += "\x1b[";
  out += std::to_string(fg);
  out += ';';
  out += std::to_string(bg);
  out += 'm';
}

void appendUtf8(std::string& out, char32_t symbol) {
  if (symbol < 0x80) {
    out += static_cast<char>(symbol);
  } else if (symbol < 0x800) {
    out += static_cast<char>(0xC0 | (symbol >> 6));
    out += static_cast<char>(0x80 | (symbol & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (symbol >> 12));
    out += static_cast<char>(0x80 | ((symbol >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (symbol & 0x3F));
  }
}

}  // namespace

std::vector<SymbolCell> poolOntoSymbols(const Framebuffer& fb, uint8_t background, int columns,
                                        int rows) {
  if (columns <= 0 || rows <= 0 || fb.width <= 0 || fb.height <= 0) return {};
  const std::vector<Range> across = dotsOfEachPixel(columns * kDotsAcross, fb.width);
  const std::vector<Range> down = pixelsOfEachDot(rows * kDotsDown, fb.height);
  const SymbolCell blank{U' ', 0, static_cast<uint8_t>(background & 0x0F)};
  std::vector<SymbolCell> cells(static_cast<size_t>(columns * rows), blank);
  // One row of cells at a time: its pixel rows are read once each for every dot row they lie in,
  // then its cells are read off the ink.
  std::vector<CellInk> ink(static_cast<size_t>(columns));
  for (int row = 0; row < rows; ++row) {
    for (size_t dotRow = 0; dotRow < kDotsDown; ++dotRow) {
      const Range pixelRows = down[static_cast<size_t>(row * kDotsDown) + dotRow];
      for (int y = pixelRows.first; y < pixelRows.last; ++y) {
        poolPixelRow(&fb.pixels[static_cast<size_t>(y * fb.width)], across, dotRow, ink);
      }
    }
    for (size_t column = 0; column < ink.size(); ++column) {
      CellInk& cell = ink[column];
      if (cell.dots == 0) continue;
      SymbolCell& shown = cells[static_cast<size_t>(row * columns) + column];
      shown.symbol = U'\u2800' + cell.dots;
      // On a tie the lowest colour wins.
      const auto commonest = std::max_element(cell.votes.begin(), cell.votes.end());
      shown.foreground = static_cast<uint8_t>(commonest - cell.votes.begin());
      cell = CellInk{};  // a cell without dots has no votes either: the ink is clear again
    }
  }
  return cells;
}

std::vector<SymbolCell> poolOntoBlocks(const Framebuffer& fb, uint8_t background, int columns,
                                       int rows) {
  if (columns <= 0 || rows <= 0 || fb.width <= 0 || fb.height <= 0) return {};
  const std::vector<Range> across = pixelsOfEachDot(columns * 2, fb.width);
  const std::vector<Range> down = pixelsOfEachDot(rows * 2, fb.height);
  const auto paper = static_cast<uint8_t>(background & 0x0F);
  std::vector<SymbolCell> cells(static_cast<size_t>(columns * rows), SymbolCell{U' ', 0, paper});
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      QuarterInk ink{};
      std::array<uint32_t, 16> votes{};
      for (size_t quarter = 0; quarter < 4; ++quarter) {
        const Range xs = across[static_cast<size_t>(column * 2) + quarter % 2];
        const Range ys = down[static_cast<size_t>(row * 2) + quarter / 2];
        int set = 0;
        for (int y = ys.first; y < ys.last; ++y) {
          const uint8_t* pixels = &fb.pixels[static_cast<size_t>(y * fb.width)];
          for (int x = xs.first; x < xs.last; ++x) {
            const auto colour = static_cast<size_t>(pixels[x] & 0x0F);
            if (colour == 0) continue;
            ++set;
            ++votes[colour];
          }
        }
        const int all = (xs.last - xs.first) * (ys.last - ys.first);
        ink[quarter] = std::min(1.0, kStrokeBoost * set / all);
      }
      const auto commonest = std::max_element(votes.begin() + 1, votes.end());
      const char32_t symbol = closestBlock(ink);
      if (*commonest == 0 || symbol == U' ') continue;
      cells[static_cast<size_t>(row * columns + column)] = {
          symbol, static_cast<uint8_t>(commonest - votes.begin()), paper};
    }
  }
  return cells;
}

bool brailleHasDot(char32_t symbol, int column, int row) {
  if (symbol < U'\u2800' || symbol > U'\u28FF' || column < 0 || column >= kDotsAcross || row < 0 ||
      row >= kDotsDown) {
    return false;
  }
  const auto dots = static_cast<uint8_t>(symbol - U'\u2800');
  return (dots & kBrailleBit[static_cast<size_t>(column)][static_cast<size_t>(row)]) != 0;
}

std::string utf8Of(char32_t symbol) {
  std::string out;
  appendUtf8(out, symbol);
  return out;
}

std::string symbolsToTerminal(const std::vector<SymbolCell>& cells, int columns) {
  std::string out;
  if (columns <= 0) return out;
  // A cursor move a row, a colour change now and then, at most 3 bytes a symbol.
  out.reserve(cells.size() * 4);
  // The colour bits of the last SGR sent; none at first.
  int lastColours = -1;
  for (size_t i = 0; i < cells.size(); ++i) {
    const int column = static_cast<int>(i) % columns;
    if (column == 0) {
      out += "\x1b[";
      out += std::to_string(static_cast<int>(i) / columns + 1);
      out += ";1H";
    }
    const SymbolCell& cell = cells[i];
    const int colours = (cell.foreground & 0x0F) << 4 | (cell.background & 0x0F);
    if (colours != lastColours) {
      appendSgr(out, cell.foreground, cell.background);
      lastColours = colours;
    }
    appendUtf8(out, cell.symbol);
  }
  return out + "\x1b[0m";
}

std::string backgroundRowToTerminal(int row, int columns, uint8_t background) {
  // The colour itself, not its ANSI number, which a terminal shows in a blue of its own: the row
  // joins the picture above it.
  const Rgb colour = shownColor(0, background);
  std::string out = "\x1b[" + std::to_string(row) + ";1H\x1b[48;2;" + std::to_string(colour.r) +
                    ';' + std::to_string(colour.g) + ';' + std::to_string(colour.b) + 'm';
  // Blanks to the last column: the cursor waits there, nothing scrolls.
  out.append(static_cast<size_t>(std::max(columns, 0)), ' ');
  return out + "\x1b[0m";
}

}  // namespace skorv::gfx
