/*
 * Checks how a display protocol is chosen from a terminal's reply and how a framebuffer is reduced
 * to text cells. Pooling lays a grid of dots or quarter cells over the pixels, picks a symbol from
 * those that hold ink and gives the cell its commonest colour; symbolsToTerminal then turns the
 * cells into escape sequences. Small pictures pin single rules with values worked out by hand, and
 * a plain reference pooling settles uneven sizes by comparison over random pictures.
 */
#include "platform/graphics/graphics_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/graphics/graphics_display_symbols.h"

namespace skorv::gfx {
namespace {

TEST(DisplayDetection, JudgesTheTerminalsReplies) {
  struct Case {
    std::string_view reply;
    PixelProtocol expected;
  };
  // Parameter 4 in a complete attribute reply gives kSixel wherever it stands. An OK to the
  // graphics query gives kKitty, while a refusal leaves the choice to the attributes after it. A 6
  // gives kBlocks only as the sole parameter; behind 62 it does not count.
  const Case cases[] = {
      {"", PixelProtocol::kSymbols},
      {"\x1b[?1;2c", PixelProtocol::kSymbols},
      {"\x1b[?62;4;6;22c", PixelProtocol::kSixel},
      {"\x1b[?63;1;2;4c", PixelProtocol::kSixel},
      {"\x1b[?4c", PixelProtocol::kSixel},
      {"\x1b[?62;14;44c", PixelProtocol::kSymbols},  // 14 and 44 are not 4
      {"\x1b_Gi=31;OK\x1b\\\x1b[?62;c", PixelProtocol::kKitty},
      {"\x1b_Gi=31;ENOTSUPPORTED\x1b\\\x1b[?62;4c", PixelProtocol::kSixel},
      {"\x1b[?62;4", PixelProtocol::kSymbols},  // cut off before its end
      {"x4c", PixelProtocol::kSymbols},
      {"\x1b[?6c", PixelProtocol::kBlocks},  // the Linux console
      {"\x1b[?62;6c", PixelProtocol::kSymbols},
      {"\x1b[?64;6;4c", PixelProtocol::kSixel},
  };
  for (const Case& c : cases) {
    // PrintToString escapes the control bytes, so a failure message shows the reply instead of
    // sending it to the terminal.
    EXPECT_EQ(protocolFromReply(c.reply), c.expected) << testing::PrintToString(c.reply);
  }
}

TEST(DisplayDetection, WithoutATerminalThereIsNoDisplay) {
  ConsoleDevice plain;
  EXPECT_FALSE(detectTerminalDisplay(nullptr, plain));
}

// Each triple is x, y and colour; the pixels not named stay at colour 0, which pools to nothing.
Framebuffer withPixels(int width, int height, std::initializer_list<std::array<int, 3>> pixels) {
  Framebuffer fb = makeFramebuffer(width, height);
  for (auto [x, y, c] : pixels) plotPixel(fb, x, y, static_cast<uint8_t>(c));
  return fb;
}

TEST(SymbolPooling, KeepsASinglePixelAsADot) {
  // 8x8 pixels onto 2x1 cells: each dot pools 2x2 pixels.
  struct Case {
    int x, y;
    size_t cell;
    char32_t symbol;
  };
  // A cell is 4 pixels wide and 8 high. Pixel 4,2 falls in cell 1, dot column 0 and dot row 1,
  // whose bit is 0x02, hence U+2802; pixel 3,6 falls in cell 0, column 1 and row 3, whose bit is
  // 0x80.
  for (Case c : {Case{0, 0, 0, U'\u2801'}, Case{1, 1, 0, U'\u2801'}, Case{2, 0, 0, U'\u2808'},
                 Case{0, 7, 0, U'\u2840'}, Case{3, 6, 0, U'\u2880'}, Case{4, 2, 1, U'\u2802'},
                 Case{7, 5, 1, U'\u2820'}}) {
    const Framebuffer fb = withPixels(8, 8, {{c.x, c.y, 2}});
    const std::vector<SymbolCell> cells = poolOntoSymbols(fb, 1, 2, 1);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[c.cell], (SymbolCell{c.symbol, 2, 1})) << c.x << "," << c.y;
    // There are two cells, so 1 - c.cell is the other one, which must stay a space that still
    // carries the background.
    EXPECT_EQ(cells[1 - c.cell], (SymbolCell{U' ', 0, 1})) << c.x << "," << c.y;
  }
}

TEST(SymbolPooling, ACellTakesItsCommonestColour) {
  // Colour 2 has two votes and colour 4 has one. The dot of the colour 4 pixel stays set but is
  // drawn in colour 2, and the pixel of colour 0 neither sets a dot nor votes.
  const Framebuffer fb = withPixels(2, 4, {{0, 0, 4}, {1, 1, 2}, {0, 2, 2}, {1, 3, 0}});
  const std::vector<SymbolCell> cells = poolOntoSymbols(fb, 0, 1, 1);
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0].foreground, 2);
  EXPECT_EQ(cells[0].symbol, U'\u2800' + (0x01 | 0x10 | 0x04));
}

TEST(SymbolPooling, CountsAColoursVotesOnceADot) {
  // Each case pools its framebuffer onto one cell, filled with rows of colours top down.
  struct Band {
    int rows;
    uint8_t colour;
  };
  struct Case {
    std::string_view name;
    int width, height;
    std::vector<Band> bands;
    uint8_t expected;
  };
  // In the second case a single pixel column also lies under both dot columns, so colour 4 gets 4
  // votes and colour 2 gets 2; counted once a pixel they would tie and 2 would win. In the third,
  // 313 * 640 is 200320 votes against 106880. Kept in 16 bits these would be 3712 and 41344, and
  // the wrong colour would win.
  const Case cases[] = {
      {"a tie goes to the lowest colour", 2, 4, {{1, 5}, {2, 0}, {1, 3}}, 3},
      // Four dot rows over three pixel rows: the top row lies under two dots and votes twice.
      {"a pixel under two dots votes twice", 1, 3, {{1, 4}, {1, 2}}, 4},
      {"votes beyond 16 bits", 640, 480, {{313, 3}, {167, 2}}, 3},
  };
  for (const Case& c : cases) {
    Framebuffer fb = makeFramebuffer(c.width, c.height);
    int y = 0;
    for (const Band& band : c.bands) {
      // y is carried on from band to band, so each band starts under the one before; rows after
      // the last band stay at colour 0.
      for (const int end = y + band.rows; y < end; ++y) {
        for (int x = 0; x < c.width; ++x) plotPixel(fb, x, y, band.colour);
      }
    }
    const std::vector<SymbolCell> cells = poolOntoSymbols(fb, 0, 1, 1);
    ASSERT_EQ(cells.size(), 1u) << c.name;
    EXPECT_EQ(cells[0].foreground, c.expected) << c.name;
  }
}

// Blocks and shades: a 4x4 framebuffer onto one cell on background colour 1, each quarter of the
// cell pooling 2x2 pixels.
TEST(BlockPooling, ChoosesTheGlyphClosestToTheInkOfTheQuarters) {
  struct Case {
    std::string_view name;
    std::vector<std::array<int, 3>> pixels;
    SymbolCell expected;
  };
  // Every pixel of the rows or columns given, in colour 2.
  const auto rows = [](int first, int last) {
    std::vector<std::array<int, 3>> pixels;
    for (int y = first; y <= last; ++y) {
      for (int x = 0; x < 4; ++x) pixels.push_back({x, y, 2});
    }
    return pixels;
  };
  const auto columns = [](int first, int last) {
    std::vector<std::array<int, 3>> pixels;
    for (int x = first; x <= last; ++x) {
      for (int y = 0; y < 4; ++y) pixels.push_back({x, y, 2});
    }
    return pixels;
  };
  // Where the ink lies decides, not only how much there is. Four set pixels give the upper half
  // block as a line across the upper quarters, the medium shade when split between opposite
  // quarters, and the light shade when they fill one quarter.
  const Case cases[] = {
      {"nothing set", {}, {U' ', 0, 1}},
      {"the upper half", rows(0, 1), {U'\u2580', 2, 1}},
      {"the lower half", rows(2, 3), {U'\u2584', 2, 1}},
      {"the left half", columns(0, 1), {U'\u258C', 2, 1}},
      {"the right half", columns(2, 3), {U'\u2590', 2, 1}},
      {"everything", rows(0, 3), {U'\u2588', 2, 1}},
      {"a line one pixel thin across the upper half", rows(1, 1), {U'\u2580', 2, 1}},
      {"a line one pixel thin down the right half", columns(3, 3), {U'\u2590', 2, 1}},
      {"a single pixel still shows", {{0, 0, 2}}, {U'\u2591', 2, 1}},
      {"two opposite quarters", {{0, 0, 2}, {1, 1, 2}, {2, 2, 2}, {3, 3, 2}}, {U'\u2592', 2, 1}},
      {"the commonest colour", {{0, 0, 5}, {1, 0, 3}, {0, 1, 3}, {1, 1, 3}}, {U'\u2591', 3, 1}},
  };
  for (const Case& c : cases) {
    Framebuffer fb = makeFramebuffer(4, 4);
    for (auto [x, y, colour] : c.pixels) plotPixel(fb, x, y, static_cast<uint8_t>(colour));
    const std::vector<SymbolCell> cells = poolOntoBlocks(fb, 1, 1, 1);
    ASSERT_EQ(cells.size(), 1u) << c.name;
    EXPECT_EQ(cells[0], c.expected) << c.name;
  }
}

TEST(BlockPooling, KeepsAPixelInItsOwnCell) {
  // 8x8 pixels onto 2x2 cells: each quarter of a cell pools 2x2 pixels.
  const Framebuffer fb = withPixels(8, 8, {{5, 6, 2}, {4, 7, 2}});
  const std::vector<SymbolCell> cells = poolOntoBlocks(fb, 0, 2, 2);
  ASSERT_EQ(cells.size(), 4u);
  // A cell covers 4x4 pixels, so both pixels lie in column 1 and row 1, which is cell 1 * 2 + 1 =
  // 3.
  EXPECT_EQ(cells[3], (SymbolCell{U'\u2591', 2, 0}));
  for (size_t i : {size_t{0}, size_t{1}, size_t{2}}) {
    EXPECT_EQ(cells[i], (SymbolCell{U' ', 0, 0})) << i;
  }
  EXPECT_TRUE(poolOntoBlocks(fb, 0, 0, 2).empty());
}

TEST(SymbolPooling, CoversFramebuffersSmallerThanTheDots) {
  const Framebuffer fb = withPixels(3, 3, {{2, 2, 9}});
  // The 4x2 cells hold 8x8 dots over 3 pixels each way. Pixel 2 lies under dots 6 and 7, as 6 * 3
  // / 8 and 7 * 3 / 8 are both 2, and these two belong to the last cell, so exactly one cell is
  // coloured.
  const std::vector<SymbolCell> cells = poolOntoSymbols(fb, 0, 4, 2);
  ASSERT_EQ(cells.size(), 8u);
  EXPECT_EQ(std::count_if(cells.begin(), cells.end(), [](auto& c) { return c.foreground == 9; }),
            1);
  EXPECT_TRUE(poolOntoSymbols(fb, 0, 0, 25).empty());
}

// Pooling as the rule says it, one dot at a time over every pixel under it: the reference the
// pooling is held to.
std::vector<SymbolCell> pooledDotByDot(const Framebuffer& fb, uint8_t background, int columns,
                                       int rows) {
  // Gives the pixels under a dot as a range without its end. With 4 dots over 3 pixels, dot 0
  // would run from 0 to 1 * 3 / 4 = 0 and be empty; the max gives it one pixel, which it then
  // shares with dot 1.
  const auto span = [](int index, int dots, int pixels) {
    const int first = std::min(index * pixels / dots, pixels - 1);
    return std::pair{first, std::max(first + 1, (index + 1) * pixels / dots)};
  };
  // Indexed by dot column, then dot row. Braille numbers three rows down each column first and the
  // bottom row last, so the bottom dots are 0x40 and 0x80.
  static constexpr uint8_t kBits[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};
  std::vector<SymbolCell> cells;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      std::array<int, 16> votes{};
      uint8_t dots = 0;
      for (int dx = 0; dx < 2; ++dx) {
        for (int dy = 0; dy < 4; ++dy) {
          const auto [x0, x1] = span(column * 2 + dx, columns * 2, fb.width);
          const auto [y0, y1] = span(row * 4 + dy, rows * 4, fb.height);
          for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
              // Only the low four bits are the colour: a pixel of 0x30 counts as unset although
              // its byte is not zero.
              const int pixel = fb.at(x, y) & 0x0F;
              if (pixel == 0) continue;
              ++votes[static_cast<size_t>(pixel)];
              dots = static_cast<uint8_t>(dots | kBits[dx][dy]);
            }
          }
        }
      }
      SymbolCell cell{U' ', 0, static_cast<uint8_t>(background & 0x0F)};
      if (dots != 0) {
        cell.symbol = U'\u2800' + dots;
        // max_element returns the first of equal counts, so a tie goes to the lowest colour. Index
        // 0 gets no votes and cannot win once a dot is set.
        cell.foreground =
            static_cast<uint8_t>(std::max_element(votes.begin(), votes.end()) - votes.begin());
      }
      cells.push_back(cell);
    }
  }
  return cells;
}

TEST(SymbolPooling, MatchesPoolingDotByDot) {
  // The fixed seed draws the same pictures on every run, so a failure can be repeated from its
  // size and picture number.
  std::mt19937 rng(7);
  struct Size {
    int width, height, columns, rows;
  };
  // Even and uneven spans, rows with a part word at their end, more dots than pixels across
  // and down (a pixel under several dots).
  for (const Size size : {Size{640, 480, 80, 25}, Size{640, 480, 132, 43}, Size{37, 11, 80, 25},
                          Size{97, 61, 13, 7}, Size{643, 479, 81, 26}, Size{640, 480, 400, 130}}) {
    for (int picture = 0; picture < 20; ++picture) {
      Framebuffer fb = makeFramebuffer(size.width, size.height);
      // Sparse strokes, colour 0 with the upper bits set among them, some rows left blank.
      const int strokes = static_cast<int>(rng() % 200);
      for (int i = 0; i < strokes; ++i) {
        const int y = static_cast<int>(rng() % static_cast<unsigned>(size.height));
        const int x = static_cast<int>(rng() % static_cast<unsigned>(size.width));
        const int length = static_cast<int>(rng() % 40);
        // One branch gives multiples of 0x10, whose low four bits are 0 and must pool as blank;
        // the other gives a whole random byte.
        const auto colour = static_cast<uint8_t>(rng() % 3 == 0 ? 0x10 * (rng() % 16) : rng());
        for (int k = 0; k < length && x + k < size.width; ++k) {
          fb.pixels[static_cast<size_t>(y * size.width + x + k)] = colour;
        }
      }
      // The full byte range makes the comparison also cover the upper bits of the background,
      // which the reference masks off.
      const auto background = static_cast<uint8_t>(rng());
      ASSERT_EQ(poolOntoSymbols(fb, background, size.columns, size.rows),
                pooledDotByDot(fb, background, size.columns, size.rows))
          << size.width << "x" << size.height << " onto " << size.columns << "x" << size.rows
          << ", picture " << picture;
    }
  }
}

TEST(SymbolOutput, PlacesRowsAndSendsColoursWhereTheyChange) {
  const std::vector<SymbolCell> cells = {
      {U'\u2801', 2, 1}, {U'\u2802', 2, 1}, {U' ', 0, 1}, {U'\u28FF', 14, 1}};
  // Rows count from 1. The palette has blue at 1 and red at 4, the reverse of SGR, so background 1
  // becomes 44, and colour 14, which is 8 + 6, becomes 93. The second cell repeats the colours of
  // the first and sends only its symbol.
  EXPECT_EQ(symbolsToTerminal(cells, 2),
            "\x1b[1;1H\x1b[32;44m\u2801\u2802"
            "\x1b[2;1H\x1b[30;44m \x1b[93;44m\u28FF\x1b[0m");
  // Only the palette bits of a colour choose its SGR: the same one is not sent again.
  EXPECT_EQ(symbolsToTerminal({{U'\u2801', 0x12, 1}, {U'\u2802', 2, 0x31}}, 2),
            "\x1b[1;1H\x1b[32;44m\u2801\u2802\x1b[0m");
}

}  // namespace
}  // namespace skorv::gfx
