// The title as it is seen: as braille symbols on an 80x25 terminal that takes no pixels, and as
// half blocks on the Linux console, each compared with the reference beside this file; and as a
// PNG written to the test directory for looking at.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graphics/graphics_display_symbols.h"
#include "tests/title/title_test_support.h"
#include "tools/screen_picture_png.h"

namespace skorv {
namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

std::vector<std::string> symbolRows(const std::vector<gfx::SymbolCell>& cells) {
  std::vector<std::string> rows;
  for (int r = 0; r < kRows; ++r) {
    std::string row;
    for (int c = 0; c < kColumns; ++c) {
      row += gfx::utf8Of(cells[static_cast<size_t>(r * kColumns + c)].symbol);
    }
    rows.push_back(row);
  }
  return rows;
}

std::string joined(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

struct ShownTitle {
  gfx::Framebuffer fb;
  uint8_t background = 0;
};

ShownTitle showTitle() {
  TitleRig rig;
  EXPECT_FALSE(showTitleScreen(rig.console, rig.graphics).stops());
  return {rig.display.shown, rig.display.shownBackground};
}

// The title pooled onto 80x25 cells is green on blue and shows the reference beside this file;
// when it does not, the cells it shows are written to the test directory.
void expectTheReference(const std::vector<gfx::SymbolCell>& cells, const std::string& reference) {
  ASSERT_EQ(cells.size(), size_t{kColumns * kRows});
  for (const gfx::SymbolCell& cell : cells) {
    ASSERT_EQ(cell.background, 1);
    if (cell.symbol != U' ') {
      ASSERT_EQ(cell.foreground, 2);
    }
  }
  const std::string actual = joined(symbolRows(cells));
  std::ifstream in(std::string(SKORV_TITLE_TEST_DIR "/") + reference);
  std::stringstream expected;
  expected << in.rdbuf();
  if (actual != expected.str()) {
    const std::string written = reference + ".actual";
    std::ofstream(written) << actual;
    ADD_FAILURE() << "the cells differ from " << reference << "; the actual ones are in " << written
                  << ":\n"
                  << actual;
  }
}

TEST(TitlePicture, AsSymbolsAt80x25MatchesTheReference) {
  const ShownTitle title = showTitle();
  const auto palette = framebufferPalette(title.background);
  ASSERT_TRUE(writeFileBytes(
      "title_640x480.png", encodePng({title.fb.width, title.fb.height, title.fb.pixels, palette})));
  expectTheReference(gfx::poolOntoSymbols(title.fb, title.background, kColumns, kRows),
                     "title_symbols_80x25.txt");
}

// On the Linux console, whose fonts have no braille, in half blocks.
TEST(TitlePicture, AsBlocksAt80x25MatchesTheReference) {
  const ShownTitle title = showTitle();
  expectTheReference(gfx::poolOntoBlocks(title.fb, title.background, kColumns, kRows),
                     "title_blocks_80x25.txt");
}

// At 80x25 a dot row is 4.8 pixels, more than the 4 blank pixel rows between the lines, so the
// lines may share a cell row; they are told apart by their widths: "G T" above, "SKORV" below.
TEST(TitlePicture, AsSymbolsShowsTheNarrowLineAboveTheWideOne) {
  const ShownTitle title = showTitle();
  const std::vector<gfx::SymbolCell> cells =
      gfx::poolOntoSymbols(title.fb, title.background, kColumns, kRows);
  struct Span {
    int row, left, right;
  };
  std::vector<Span> inkRows;
  for (int r = 0; r < kRows; ++r) {
    Span span{r, kColumns, -1};
    for (int c = 0; c < kColumns; ++c) {
      if (cells[static_cast<size_t>(r * kColumns + c)].symbol == U' ') continue;
      span.left = std::min(span.left, c);
      span.right = std::max(span.right, c);
    }
    if (span.right >= 0) inkRows.push_back(span);
  }
  ASSERT_GE(inkRows.size(), 4u) << joined(symbolRows(cells));
  const Span top = inkRows.front();
  const Span bottom = inkRows.back();
  EXPECT_LT((top.right - top.left) * 4, (bottom.right - bottom.left) * 3)
      << joined(symbolRows(cells));
  // Both lines are centred on the same column.
  EXPECT_NEAR(top.left + top.right, bottom.left + bottom.right, 2);
}

}  // namespace
}  // namespace skorv
