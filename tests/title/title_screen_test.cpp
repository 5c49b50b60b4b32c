/*
 * Runs the title screen against a scripted device and a recording display, then checks what was
 * shown, how long it waited and how it left the console and the graphics. Tests that show the
 * title build a fresh TitleRig each time, so no state carries over. The geometry tests go through
 * drawTitleOn, which shows the title on one display mode and measures the ink of its two lines.
 * The last test draws the title again from the stroked font and compares the pixels.
 */
#include "title/title_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/graphics_test_ink.h"
#include "tests/support/console_snapshot.h"
#include "tests/title/title_test_support.h"
#include "title/built_in_drivers.h"
#include "title/built_in_fonts.h"

namespace skorv {
namespace {

constexpr char kNotOpenLine[] = "BGI Error: Graphics not initialized (use InitGraph)";

TEST(TitleAnchors, AreCentredAndFortyPixelsApart) {
  struct Case {
    uint16_t maxX, maxY, x, y1, y2;
  };
  // The inputs are the largest coordinates, not the sizes. For 639 and 479 the centre is 319, 239
  // after integer division, and the lines lie 20 pixels above and below it, at 219 and 259.
  for (Case c : {Case{639, 479, 319, 219, 259}, Case{639, 349, 319, 154, 194},
                 Case{719, 347, 359, 153, 193}, Case{639, 199, 319, 79, 119}}) {
    const TitleAnchors a = titleAnchors(c.maxX, c.maxY);
    EXPECT_EQ(a.centreX, c.x) << c.maxX << "x" << c.maxY;
    EXPECT_EQ(a.firstLineY, c.y1) << c.maxX << "x" << c.maxY;
    EXPECT_EQ(a.secondLineY, c.y2) << c.maxX << "x" << c.maxY;
  }
}

TEST(TitleScreen, ShowsGreenOnBlueForThreeSecondsWithoutTakingAKey) {
  TitleRig rig;
  // Two keys are waiting before the title starts, so a title that read the keyboard would leave
  // fewer than two behind.
  rig.device.type("xy");
  ASSERT_FALSE(showTitleScreen(rig.console, rig.graphics).stops());
  EXPECT_EQ(rig.device.sleeps, std::vector<int>{3000});
  EXPECT_EQ(rig.device.keys.size(), 2u) << "typed keys stay queued";
  EXPECT_EQ(rig.display.closes, 1);
  EXPECT_EQ(rig.display.shownBackground, 1);
  size_t green = 0;
  // Pixels hold palette indices. Undrawn ones stay 0 and get their blue from the background
  // colour, so index 1 must not occur.
  for (uint8_t p : rig.display.shown.pixels) {
    ASSERT_TRUE(p == 0 || p == 2) << int{p};
    green += p == 2;
  }
  EXPECT_GT(green, 1000u);
}

TEST(TitleScreen, RegistersEveryFontAndDriverItCarries) {
  TitleRig rig;
  ASSERT_FALSE(showTitleScreen(rig.console, rig.graphics).stops());
  for (size_t font = 1; font <= 4; ++font) EXPECT_TRUE(rig.graphics.fonts[font]) << font;
  for (bool driver : rig.graphics.drivers) EXPECT_TRUE(driver);
  EXPECT_EQ(gfx::graphicsResult(rig.graphics), gfx::kOk);
}

TEST(TitleScreen, LeavesABlankTextScreenInTheCurrentColourWithTheCursorHome) {
  TitleRig rig;
  // Leaves text on the screen first, so that the blank rows below prove it was cleared.
  writeLine(rig.console, "files opened");
  setForeground(rig.console, 14);
  ASSERT_FALSE(showTitleScreen(rig.console, rig.graphics).stops());
  EXPECT_EQ(screenRows(rig.console.screen), std::vector<std::string>(Screen::kHeight, ""));
  // Compares with the attribute in force after the title, so a clear done in another colour would
  // show here.
  for (const Cell& cell : rig.console.screen.cells) {
    ASSERT_EQ(cell.attr, rig.console.screen.attribute);
  }
  EXPECT_EQ(rig.console.screen.cursorX, 0);
  EXPECT_EQ(rig.console.screen.cursorY, 0);
  EXPECT_FALSE(rig.graphics.open);
}

TEST(TitleScreen, WithoutAUsableDisplayWritesTheErrorLineAndEndsWithOne) {
  struct Case {
    const char* what;
    bool found;
    std::string_view driver;
  };
  // Graphics can fail to open because no display is found, or because one is found whose driver is
  // not carried. Both must end the same way, with neither a wait nor a picture.
  for (Case c : {Case{"no display", false, "EGAVGA"}, Case{"no driver carried", true, "PC3270"}}) {
    TitleRig rig;
    rig.display.present = c.found;
    rig.display.driver = c.driver;
    const Outcome o = showTitleScreen(rig.console, rig.graphics);
    EXPECT_EQ(o.exitCode, 1) << c.what;
    const std::vector<std::string> rows = screenRows(rig.console.screen, 0, 1);
    EXPECT_EQ(rows, (std::vector<std::string>{kNotOpenLine, ""})) << c.what;
    EXPECT_TRUE(rig.device.sleeps.empty()) << c.what;
    EXPECT_EQ(rig.display.presents, 0) << c.what;
  }
}

struct Mode {
  std::string_view driver;
  int width;
  int height;
  friend std::ostream& operator<<(std::ostream& os, const Mode& m) {
    return os << m.driver << " " << m.width << "x" << m.height;
  }
};

// The title drawn on a display of the given mode; the lines' ink, split between the anchors.
struct DrawnTitle {
  gfx::Framebuffer fb;
  TitleAnchors at;
  gfx::InkBox first;
  gfx::InkBox second;
};

// Measures each line by blanking the other part of a copy of the picture. The cut is the row
// halfway between the anchors, at 640x480 (219 + 259) / 2 = 239, so the boxes are right only while
// neither line's ink crosses it.
DrawnTitle drawTitleOn(Mode mode) {
  TitleRig rig;
  rig.display.driver = mode.driver;
  rig.display.width = mode.width;
  rig.display.height = mode.height;
  EXPECT_FALSE(showTitleScreen(rig.console, rig.graphics).stops());
  DrawnTitle t{
      rig.display.shown,
      titleAnchors(static_cast<uint16_t>(mode.width - 1), static_cast<uint16_t>(mode.height - 1)),
      {},
      {}};
  const int split = (t.at.firstLineY + t.at.secondLineY) / 2;
  gfx::Framebuffer top = t.fb;
  gfx::Framebuffer bottom = t.fb;
  std::fill(top.pixels.begin() + split * mode.width, top.pixels.end(), 0);
  std::fill(bottom.pixels.begin(), bottom.pixels.begin() + split * mode.width, 0);
  t.first = gfx::inkBox(top);
  t.second = gfx::inkBox(bottom);
  return t;
}

class TitleOnMode : public testing::TestWithParam<Mode> {};

TEST_P(TitleOnMode, CentresBothLinesOnTheirAnchors) {
  const DrawnTitle t = drawTitleOn(GetParam());
  // "G T" is drawn at x and x + 1, "SKORV" at x, x + 1 and x + 2.
  EXPECT_NEAR((t.first.left + t.first.right) / 2.0, t.at.centreX + 0.5, 2.0) << t.first;
  // Three copies at offsets 0, 1 and 2 move the middle of the ink by 1; the first line's two
  // copies move it by 0.5.
  EXPECT_NEAR((t.second.left + t.second.right) / 2.0, t.at.centreX + 1.0, 2.0) << t.second;
  // Capitals 35 pixels from cap line to baseline, their middle on the anchor.
  for (auto [box, y] : {std::pair{t.first, t.at.firstLineY}, {t.second, t.at.secondLineY}}) {
    EXPECT_EQ(box.height(), 35) << box;
    EXPECT_NEAR((box.top + box.bottom) / 2.0, y, 1.0) << box;
  }
  EXPECT_LT(t.first.bottom, t.second.top) << "the lines do not touch";
}

INSTANTIATE_TEST_SUITE_P(Displays, TitleOnMode,
                         testing::Values(Mode{"EGAVGA", 640, 480}, Mode{"EGAVGA", 640, 350},
                                         Mode{"HERC", 720, 348}, Mode{"CGA", 640, 200}),
                         [](const auto& param) {
                           // GoogleTest needs unique names without spaces or punctuation, so the
                           // name is the size alone, such as 640x480; the four sizes differ.
                           return std::to_string(param.param.width) + "x" +
                                  std::to_string(param.param.height);
                         });

// The bold look: the title is exactly the single drawing of each line and its copies one and two
// pixels further right.
TEST(TitleScreen, RepeatedDrawingWidensTheStrokesToTheRight) {
  const DrawnTitle t = drawTitleOn({"EGAVGA", 640, 480});
  const gfx::StrokedFont triplex = *gfx::readStrokedFont(title::kTriplexFont);
  const gfx::TextPlacement placement{gfx::Horizontal::kCentre, gfx::Vertical::kCentre, 6};
  gfx::Framebuffer expected = gfx::makeFramebuffer(640, 480);
  // The anchors are written out here instead of being taken from titleAnchors, so a mistake there
  // cannot cancel out in the comparison.
  for (int dx : {0, 1}) {
    gfx::drawStrokedText(expected, triplex, placement, 319 + dx, 219, "G T", 2);
  }
  for (int dx : {0, 1, 2}) {
    gfx::drawStrokedText(expected, triplex, placement, 319 + dx, 259, "SKORV", 2);
  }
  EXPECT_EQ(t.fb.pixels, expected.pixels);
  gfx::Framebuffer single = gfx::makeFramebuffer(640, 480);
  gfx::drawStrokedText(single, triplex, placement, 319, 259, "SKORV", 2);
  const gfx::InkBox once = gfx::inkBox(single);
  EXPECT_EQ(t.second.left, once.left);
  // Only the right edge moves, by the largest offset; the copy at offset 0 keeps the left edge in
  // place.
  EXPECT_EQ(t.second.right, once.right + 2);
}

}  // namespace
}  // namespace skorv
