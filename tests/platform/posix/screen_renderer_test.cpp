/*
 * Checks the escape sequences that bring a terminal from the last frame shown to the current
 * screen model. Small changes are compared byte for byte. Larger ones are fed to a virtual
 * terminal whose cells and cursor must then equal the model's. A ShownFrame carries what the
 * terminal already shows from one render to the next, so it has to stay with the same terminal and
 * see the frames in order.
 */
#include "platform/terminal/screen_renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "virtual_terminal.h"

namespace skorv {
namespace {

void put(Screen& screen, int x, int y, uint8_t ch, uint8_t attr) {
  setCell(screen, x, y, Cell{ch, attr});
}

// Returns the bytes of this frame alone; what they changed on the terminal is remembered in
// `shown`.
std::string render(ShownFrame& shown, Screen& screen, int columns = 80, int rows = 25) {
  std::string out;
  renderScreen(shown, screen, columns, rows, out);
  return out;
}

// A blank model already on an 80x25 terminal.
struct RendererTest : ::testing::Test {
  // SetUp spends the full first repaint and drops its bytes, so the tests see only differences
  // from a blank screen in attribute 7.
  Screen screen;
  ShownFrame shown;
  void SetUp() override { render(shown, screen); }
};

TEST_F(RendererTest, OneChangedCellSendsAMoveItsColourAndItsGlyph) {
  // Model cells count from 0 and terminal positions from 1, so (10,3) becomes 4;11. Attribute 0x1F
  // is background 1 (44) and foreground 15 (97).
  put(screen, 10, 3, 'X', 0x1F);
  screen.cursorX = 11;  // where writing the X leaves the cursor
  screen.cursorY = 3;
  EXPECT_EQ(render(shown, screen), "\x1b[4;11H\x1b[97;44mX");
  EXPECT_FALSE(screen.anyDirty);
  for (bool dirty : screen.rowDirty) EXPECT_FALSE(dirty);
}

TEST_F(RendererTest, AnUnchangedModelSendsNothing) {
  EXPECT_EQ(render(shown, screen), "");
  put(screen, 4, 4, ' ', 7);  // rewritten with what it already held
  EXPECT_EQ(render(shown, screen), "");
}

TEST_F(RendererTest, AMovedCursorSendsOnlyTheMove) {
  screen.cursorX = 79;
  screen.cursorY = 24;
  EXPECT_EQ(render(shown, screen), "\x1b[25;80H");
}

TEST_F(RendererTest, ARunOfCellsNeedsOneMove) {
  for (int x = 0; x < 3; ++x) put(screen, 20 + x, 0, static_cast<uint8_t>('a' + x), 7);
  // 0x82 is e acute in the PC character set and goes out as two UTF-8 bytes. From 7 to 0x0E the
  // background stays black, so only the foreground 93 is sent.
  put(screen, 23, 0, 0x82, 0x0E);
  screen.cursorX = 24;
  EXPECT_EQ(render(shown, screen), "\x1b[1;21Habc\x1b[93m\xc3\xa9");
}

TEST(Renderer, FirstFrameRepaintsTheWholeTerminalFromTheTopLeft) {
  VirtualTerminal terminal(80, 25);
  terminal.feed("\x1b[5;5Hleft over by the shell\x1b[41m coloured");
  Screen screen;
  for (int x = 0; x < 5; ++x) put(screen, x, 0, static_cast<uint8_t>("Hello"[x]), 0x1E);
  put(screen, 79, 24, 0xC9, 0x8C);  // the very last cell: the terminal must not scroll
  put(screen, 40, 12, 0x01, 0x70);
  screen.cursorX = 5;
  screen.cursorY = 10;
  ShownFrame shown;
  const std::string out = render(shown, screen);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u) << "starts from a clean terminal";
  terminal.feed(out);
  EXPECT_EQ(compareWithModel(terminal, screen, 0, 0), "");
  EXPECT_EQ(terminal.cursorColumn(), 5);
  EXPECT_EQ(terminal.cursorRow(), 10);
}

TEST(Renderer, ATerminalLargerThanTheModelShowsItAtTheTopLeft) {
  VirtualTerminal terminal(100, 30);
  terminal.feed("\x1b[28;90Hold text");
  Screen screen;
  put(screen, 79, 24, 'Z', 0x4F);
  ShownFrame shown;
  terminal.feed(render(shown, screen, 100, 30));
  EXPECT_EQ(compareWithModel(terminal, screen, 0, 0), "");
}

// Random frames of random cells: after each one the terminal shows exactly the model.
TEST(Renderer, EveryFrameLeavesTheTerminalShowingTheModel) {
  // The fixed seed repeats the same frames in each run, so a frame number in a failure can be
  // reproduced.
  std::mt19937 rng(7);
  auto below = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  VirtualTerminal terminal(80, 25);
  Screen screen;
  ShownFrame shown;
  for (int frame = 0; frame < 300; ++frame) {
    const int changes = below(40);
    for (int i = 0; i < changes; ++i) {
      const int y = below(25);
      const int x0 = below(80);
      // The run is cut at the right edge, and a length of 0 leaves the row as it was.
      for (int x = x0; x < std::min(80, x0 + below(12)); ++x) {
        put(screen, x, y, static_cast<uint8_t>(below(256)), static_cast<uint8_t>(below(256)));
      }
    }
    // In the other frames the cursor keeps its place, so the renderer has to bring it back after
    // drawing cells elsewhere.
    if (below(3) == 0) {
      screen.cursorX = below(80);
      screen.cursorY = below(25);
    }
    if (frame % 97 == 0) shown.valid = false;  // now and then a repaint after a resize
    terminal.feed(render(shown, screen));
    ASSERT_EQ(compareWithModel(terminal, screen, 0, 0), "") << "frame " << frame;
    ASSERT_EQ(terminal.cursorColumn(), screen.cursorX) << "frame " << frame;
    ASSERT_EQ(terminal.cursorRow(), screen.cursorY) << "frame " << frame;
  }
}

TEST(Renderer, ASmallTerminalShowsThePartAroundTheCursorWithoutScrolling) {
  VirtualTerminal terminal(40, 10);
  Screen screen;
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 80; ++x) {
      // The letter changes with each column and the attribute with each row, so a view shifted by
      // one cell does not compare equal.
      put(screen, x, y, static_cast<uint8_t>('A' + (x + y) % 26), static_cast<uint8_t>(y + 1));
    }
  }
  ShownFrame shown;
  struct Step {
    int cursorX, cursorY;
    int originX, originY;  // the model cell the terminal should show at its top-left
  };
  // The view moves only as far as the cursor needs, so each origin depends on the step before.
  // With 10 rows, row 20 gives origin 20 - 9 = 11, and row 15 still lies within 11 to 20. From
  // origin 40,15 the cursor at 50,3 keeps column 40 and pulls the top up to 3.
  const Step steps[] = {
      {0, 0, 0, 0},     {39, 9, 0, 0},   // the cursor inside the part shown: nothing moves
      {5, 20, 0, 11},   {5, 15, 0, 11},  // down to row 20, then back inside the view
      {79, 24, 40, 15}, {50, 3, 40, 3},  // the far corner, then up
      {0, 24, 0, 15},
  };
  for (const Step& s : steps) {
    screen.cursorX = s.cursorX;
    screen.cursorY = s.cursorY;
    put(screen, s.cursorX, s.cursorY, '*', 0x4E);
    terminal.feed(render(shown, screen, 40, 10));
    SCOPED_TRACE("cursor at " + std::to_string(s.cursorX) + "," + std::to_string(s.cursorY));
    EXPECT_EQ(compareWithModel(terminal, screen, s.originX, s.originY), "");
    EXPECT_EQ(terminal.cursorColumn(), s.cursorX - s.originX);
    EXPECT_EQ(terminal.cursorRow(), s.cursorY - s.originY);
  }
}

TEST(Renderer, AttributesBecomeSgrParameters) {
  // A `current` of -1 means the terminal's attribute is unknown, so everything is set after a
  // reset. Otherwise only the differing parts are sent: 0x07 to 0x70 swaps both colours, 30;47. A
  // reset also clears the colours, which is why 0x8C to 0x0C sends 91 and 40 again.
  const struct {
    int current;
    uint8_t attribute;
    std::string_view sgr;
  } cases[] = {
      {-1, 0x07, "\x1b[0;37;40m"},    // light grey on black
      {-1, 0x0F, "\x1b[0;97;40m"},    // white: the bright colours are 90-97
      {-1, 0x8C, "\x1b[0;91;40;5m"},  // light red blinking
      {-1, 0x17, "\x1b[0;37;44m"},    // background 1 is blue
      {0x07, 0x07, ""},
      {0x07, 0x0F, "\x1b[97m"},
      {0x07, 0x70, "\x1b[30;47m"},
      {0x07, 0x8C, "\x1b[91;5m"},
      {0x8C, 0x0C, "\x1b[0;91;40m"},  // blink off needs a reset
      {0x8C, 0x8F, "\x1b[97m"},
      {0x0E, 0x06, "\x1b[33m"},  // brown, then yellow is its bright form
  };
  for (const auto& c : cases) {
    std::string out;
    appendAttribute(out, c.current, c.attribute);
    EXPECT_EQ(out, c.sgr) << "from " << c.current << " to " << int{c.attribute};
  }
}

TEST(Renderer, EveryPcColourHasItsSgrNumber) {
  // PC colours have blue in bit 0 and red in bit 2, SGR colours the reverse: PC 1 is 34 and PC 4
  // is 31. Bit 3 selects the bright form, 60 higher.
  const int foreground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  const int background[8] = {40, 44, 42, 46, 41, 45, 43, 47};
  for (int fg = 0; fg < 16; ++fg) {
    // Backgrounds stop at 7 because the top bit of the attribute is blinking.
    for (int bg = 0; bg < 8; ++bg) {
      std::string out;
      appendAttribute(out, -1, static_cast<uint8_t>(bg << 4 | fg));
      EXPECT_EQ(out, "\x1b[0;" + std::to_string(foreground[fg]) + ";" +
                         std::to_string(background[bg]) + "m")
          << "foreground " << fg << " background " << bg;
    }
  }
}

TEST(Renderer, LeavingPutsTheCursorAtTheModelsAndResetsTheAttribute) {
  Screen screen;
  screen.cursorX = 0;
  screen.cursorY = 7;
  ShownFrame shown;
  render(shown, screen);
  std::string out;
  // The model is not passed here: the cursor position comes from `shown`, so a render must have
  // come first. Row 7 becomes 8;1.
  appendLeavingSequence(shown, out);
  EXPECT_EQ(out, "\x1b[0m\x1b[?25h\x1b[8;1H");
}

}  // namespace
}  // namespace skorv
