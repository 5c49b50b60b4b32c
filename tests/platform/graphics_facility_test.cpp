/*
 * Drives the graphics facility without a terminal, between a text side that records error lines
 * and a display that records what it is shown. Drivers and fonts are registered first, then
 * graphics are opened, drawn on and closed. Drawing and setting calls return an Outcome: calls on
 * graphics that are not open stop the program, while bad values only leave an error for
 * graphicsResult. Reading that error resets it, so a test that also wants its text keeps the
 * number in a variable.
 */
#include "platform/graphics/graphics.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/platform/graphics_test_display.h"
#include "tests/platform/graphics_test_fonts.h"
#include "tests/platform/graphics_test_ink.h"

namespace skorv::gfx {
namespace {

constexpr std::string_view kNotOpenLine = "BGI Error: Graphics not initialized (use InitGraph)";

// Builds a record with the signature at its start and the name from byte 4 on, cut at the record's
// end; the bytes after the name stay zero.
std::vector<uint8_t> driverRecord(std::string_view name) {
  std::vector<uint8_t> record(kDriverRecordSize, 0);
  for (size_t i = 0; i < kDriverSignature.size(); ++i)
    record[i] = static_cast<uint8_t>(kDriverSignature[i]);
  for (size_t i = 0; i < name.size() && i + 4 < record.size(); ++i)
    record[i + 4] = static_cast<uint8_t>(name[i]);
  return record;
}

// The text side of the facility: the lines it writes and the screen it blanks.
struct TestHost {
  std::vector<std::string> lines;
  Screen screen;
  ConsoleDevice device;
  int textPresents = 0;

  // The host carries pointers to this object, its screen and its device, so the TestHost must stay
  // at its address for as long as the facility uses them.
  GraphicsHost host() {
    device.context = this;
    device.present = [](void* c, Screen&, bool) { ++static_cast<TestHost*>(c)->textPresents; };
    return {
        this,
        [](void* c, std::string_view line) { static_cast<TestHost*>(c)->lines.emplace_back(line); },
        &screen, &device};
  }
};

// Members are built in the order they are declared, and g is made from text.host(), so text must
// stand before g. The display is attached in the constructor's body, when all members exist.
struct Fixture {
  TestHost text;
  RecordingDisplay display;
  Graphics g;
  std::vector<uint8_t> font = barFontBlob();
  std::vector<uint8_t> vgaDriver = driverRecord("EGAVGA");

  Fixture() : g(makeGraphics(text.host())) { display.attach(g); }

  // Registers the font and the VGA driver and opens graphics.
  void open() {
    ASSERT_EQ(registerFont(g, font), 1);
    ASSERT_EQ(registerDriver(g, vgaDriver), 2);
    // Request 0 asks for the automatic choice. The mode starts at -1 so that the 2 checked below
    // can only have been written by openGraphics.
    int16_t request = 0;
    int16_t mode = -1;
    openGraphics(g, request, mode, "");
    // A failed ASSERT ends only this helper, not the test that called it; the error text is there
    // to tell why the later checks fail.
    ASSERT_TRUE(g.open) << graphicsErrorText(g, g.lastError);
    EXPECT_EQ(mode, 2);
  }
};

TEST(GraphicsRegistration, GivesEachFontAndDriverItsNumber) {
  Fixture f;
  const std::vector<uint8_t> fonts[] = {makeFontBlob("GOTH", 'A', 21, 7, {{}}),
                                        makeFontBlob("LITT", 'A', 21, 7, {{}}),
                                        makeFontBlob("SANS", 'A', 21, 7, {{}}), barFontBlob()};
  // The fonts are registered out of the order of their numbers, which shows that the number comes
  // from the font and not from a running count.
  EXPECT_EQ(registerFont(f.g, fonts[0]), 4);
  EXPECT_EQ(registerFont(f.g, fonts[1]), 2);
  EXPECT_EQ(registerFont(f.g, fonts[2]), 3);
  EXPECT_EQ(registerFont(f.g, fonts[3]), 1);
  const std::vector<uint8_t> drivers[] = {driverRecord("ATT"), driverRecord("CGA"),
                                          driverRecord("EGAVGA"), driverRecord("HERC")};
  // The drivers stand in the order of their numbers, so the index is the number expected.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(registerDriver(f.g, drivers[i]), i);
  EXPECT_EQ(graphicsResult(f.g), kOk);
}

TEST(GraphicsRegistration, RefusesABadFontWithTheFacilitysErrorTextOnce) {
  Fixture f;
  std::vector<uint8_t> blob = barFontBlob();
  blob[14] = 0x7F;  // the first glyph's points lie past the stroke data
  EXPECT_LT(registerFont(f.g, blob), 0);
  const int error = graphicsResult(f.g);
  EXPECT_EQ(error, kInvalidFont);
  EXPECT_EQ(graphicsErrorText(f.g, error), "Invalid font file ()");
  EXPECT_EQ(graphicsResult(f.g), kOk) << "reading the last error resets it";
  // Slot 1, which this font fills when it is sound, stays empty after the refusal.
  EXPECT_FALSE(f.g.fonts[1]);
}

TEST(GraphicsRegistration, RefusesRecordsThatAreNoDriverOfItsOwn) {
  // An unknown name, a known name in lower case, a record of zeros and one that ends after four
  // bytes are all refused.
  for (std::vector<uint8_t> record :
       {driverRecord("IBM8514"), driverRecord("egavga"), std::vector<uint8_t>(kDriverRecordSize, 0),
        std::vector<uint8_t>{'D', 'R', 'V', 'R'}}) {
    // A fresh fixture for each record keeps an error left by one from passing for the next.
    Fixture f;
    EXPECT_EQ(registerDriver(f.g, record), kInvalidDriver);
    EXPECT_EQ(graphicsResult(f.g), kInvalidDriver);
  }
}

struct Operation {
  const char* name;
  std::function<Outcome(Graphics&)> run;
};

class NotOpen : public testing::TestWithParam<Operation> {};

TEST_P(NotOpen, WritesTheErrorLineAndEndsWithOne) {
  Fixture f;
  // With the font registered, the style call can fail only because graphics are not open.
  ASSERT_EQ(registerFont(f.g, f.font), 1);
  const Outcome o = GetParam().run(f.g);
  EXPECT_TRUE(o.stops());
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(f.text.lines, std::vector<std::string>{std::string(kNotOpenLine)});
  EXPECT_EQ(f.display.presents, 0);
}

// The last argument turns each name into part of a test name, so the names may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    DrawingAndSettings, NotOpen,
    testing::Values(Operation{"justification",
                              [](Graphics& g) { return setTextJustification(g, 1, 1); }},
                    Operation{"style", [](Graphics& g) { return setTextStyle(g, 1, 0, 6); }},
                    Operation{"background", [](Graphics& g) { return setBackgroundColor(g, 1); }},
                    Operation{"colour", [](Graphics& g) { return setDrawingColor(g, 2); }},
                    Operation{"text", [](Graphics& g) { return drawText(g, 10, 10, "I"); }}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(GraphicsOpen, ReadingTheSizeIsNoDrawingOperation) {
  Fixture f;
  // The size reads as 0 before opening, without the error line that a drawing call would write.
  EXPECT_EQ(maxX(f.g), 0);
  EXPECT_EQ(maxY(f.g), 0);
  EXPECT_TRUE(f.text.lines.empty());
}

TEST(GraphicsOpen, FailsWithoutADisplayAndStaysNotOpen) {
  Fixture f;
  f.display.present = false;
  // The driver is registered, so the absent display is the only reason left for the failure.
  ASSERT_EQ(registerDriver(f.g, f.vgaDriver), 2);
  int16_t request = 0;
  int16_t mode = 0;
  openGraphics(f.g, request, mode, "");
  EXPECT_FALSE(f.g.open);
  EXPECT_EQ(graphicsResult(f.g), kNotDetected);
  // The failed opening itself wrote no line; the one counted below comes from this call.
  EXPECT_TRUE(setTextJustification(f.g, 1, 1).stops());
  EXPECT_EQ(f.text.lines.size(), 1u);
}

TEST(GraphicsOpen, NeedsTheDriverOfTheDisplayFound) {
  Fixture f;
  // The display asks for HERC while only EGAVGA is registered; the error text then names the file
  // that was wanted.
  f.display.driver = "HERC";
  const std::vector<uint8_t> vga = driverRecord("EGAVGA");
  ASSERT_EQ(registerDriver(f.g, vga), 2);
  int16_t request = 0;
  int16_t mode = 0;
  openGraphics(f.g, request, mode, "");
  EXPECT_FALSE(f.g.open);
  const int error = graphicsResult(f.g);
  EXPECT_EQ(error, kDriverFileNotFound);
  EXPECT_EQ(graphicsErrorText(f.g, error), "Device driver file not found (HERC.BGI)");
}

TEST(GraphicsOpen, ServesOnlyTheAutomaticRequest) {
  Fixture f;
  ASSERT_EQ(registerDriver(f.g, f.vgaDriver), 2);
  // The driver and the display here would serve request 0, so it is the 9 that is refused.
  int16_t request = 9;
  int16_t mode = 0;
  openGraphics(f.g, request, mode, "");
  EXPECT_FALSE(f.g.open);
  EXPECT_EQ(graphicsResult(f.g), kNotDetected);
}

TEST(GraphicsOpen, ClearsTheScreenAndGivesTheModesSize) {
  Fixture f;
  f.display.width = 720;
  f.display.height = 348;
  f.display.driver = "HERC";
  const std::vector<uint8_t> herc = driverRecord("HERC");
  ASSERT_EQ(registerDriver(f.g, herc), 3);
  int16_t request = 0;
  int16_t mode = 0;
  openGraphics(f.g, request, mode, "");
  ASSERT_TRUE(f.g.open);
  // The largest coordinate is one less than the size, so a width of 720 gives 719.
  EXPECT_EQ(maxX(f.g), 719);
  EXPECT_EQ(maxY(f.g), 347);
  EXPECT_EQ(f.display.presents, 1);
  EXPECT_EQ(f.display.shown.width, 720);
  EXPECT_TRUE(inkBox(f.display.shown).empty());
  EXPECT_EQ(f.text.textPresents, 1) << "the text screen is shown before the picture covers it";
}

TEST(GraphicsDrawing, BackgroundColourShowsOnEveryPixelOfColourZero) {
  Fixture f;
  f.open();
  ASSERT_FALSE(setBackgroundColor(f.g, 1).stops());
  // The new background reaches the display at once, before anything is drawn.
  EXPECT_EQ(f.display.shownBackground, 1);
  ASSERT_FALSE(setDrawingColor(f.g, 2).stops());
  ASSERT_FALSE(setTextStyle(f.g, 1, 0, 4).stops());
  ASSERT_FALSE(drawText(f.g, 50, 50, "IL").stops());
  for (uint8_t p : f.display.shown.pixels) {
    // Pixels of colour 0 are shown in background colour 1 and the glyphs in colour 2, so no other
    // palette entry may appear, black included.
    const Rgb shown = shownColor(p, f.display.shownBackground);
    EXPECT_TRUE(shown == kPalette[1] || shown == kPalette[2]);
  }
}

TEST(GraphicsDrawing, TextUsesTheStyleJustificationAndColour) {
  Fixture f;
  f.open();
  // Across, 1 centres the text on the anchor; down, 2 puts its top there. The bar thus starts at y
  // 200 and, being 35 rows high, covers the pixel at y 210 read below.
  ASSERT_FALSE(setTextJustification(f.g, 1, 2).stops());
  ASSERT_FALSE(setTextStyle(f.g, 1, 0, 6).stops());
  ASSERT_FALSE(setDrawingColor(f.g, 14).stops());
  ASSERT_FALSE(drawText(f.g, 300, 200, "I").stops());
  const InkBox box = inkBox(f.display.shown);
  EXPECT_EQ(box.top, 200);
  EXPECT_EQ(box.height(), 35);
  EXPECT_EQ(box.left, 300);  // the bar in the middle of its 10 units stands on the anchor
  EXPECT_EQ(f.display.shown.at(300, 210), 14);
}

// No style is set here, so the font is the one in force after opening. Its text leaves no ink but
// does not stop the program, which is why the other drawing tests choose font 1 first.
TEST(GraphicsDrawing, TheFacilitysOwnFontDrawsNothing) {
  Fixture f;
  f.open();
  ASSERT_FALSE(drawText(f.g, 50, 50, "IL").stops());
  EXPECT_TRUE(inkBox(f.g.framebuffer).empty());
}

TEST(GraphicsDrawing, SettingsOutOfRangeChangeNothing) {
  Fixture f;
  f.open();
  // Font 1 and magnification 6 are set first so that each refused call has known values it must
  // leave alone.
  ASSERT_FALSE(setTextStyle(f.g, 1, 0, 6).stops());
  struct Case {
    const char* what;
    std::function<Outcome(Graphics&)> run;
    int error;
  };
  // Font 4 is a valid number without a registered font and gets an error of its own, unlike font
  // 5, which is out of range.
  const Case cases[] = {
      {"magnification 0", [](Graphics& g) { return setTextStyle(g, 1, 0, 0); }, kInvalidParameter},
      {"magnification 11", [](Graphics& g) { return setTextStyle(g, 1, 0, 11); },
       kInvalidParameter},
      {"direction 1", [](Graphics& g) { return setTextStyle(g, 1, 1, 4); }, kInvalidParameter},
      {"font 5", [](Graphics& g) { return setTextStyle(g, 5, 0, 4); }, kInvalidParameter},
      {"font not registered", [](Graphics& g) { return setTextStyle(g, 4, 0, 4); },
       kInvalidFontNumber},
      {"justification 3", [](Graphics& g) { return setTextJustification(g, 3, 0); },
       kInvalidParameter},
      {"colour 16", [](Graphics& g) { return setDrawingColor(g, 16); }, kInvalidParameter},
      {"background -1", [](Graphics& g) { return setBackgroundColor(g, -1); }, kInvalidParameter},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.run(f.g).stops()) << c.what;
    EXPECT_EQ(graphicsResult(f.g), c.error) << c.what;
    EXPECT_EQ(f.g.font, 1) << c.what;
    EXPECT_EQ(f.g.placement.magnification, 6) << c.what;
    EXPECT_EQ(f.g.color, 15) << c.what;
    EXPECT_EQ(f.g.background, 0) << c.what;
  }
  EXPECT_TRUE(f.text.lines.empty());
}

TEST(GraphicsClose, BlanksTheTextScreenInItsAttributeWithTheCursorHome) {
  Fixture f;
  // The cell's attribute 0x4F differs from the screen's 0x1E, so the check below shows that
  // blanking uses the current attribute and does not keep that of the cell.
  setCell(f.text.screen, 10, 5, Cell{'X', 0x4F});
  f.text.screen.cursorX = 30;
  f.text.screen.cursorY = 12;
  f.text.screen.attribute = 0x1E;
  f.open();
  closeGraphics(f.g);
  EXPECT_FALSE(f.g.open);
  EXPECT_EQ(f.display.closes, 1);
  for (const Cell& cell : f.text.screen.cells) ASSERT_EQ(cell, (Cell{' ', 0x1E}));
  EXPECT_EQ(f.text.screen.cursorX, 0);
  EXPECT_EQ(f.text.screen.cursorY, 0);
  EXPECT_TRUE(f.text.screen.anyDirty);
  // Every row must be marked, changed or not, because the picture covered the whole text screen
  // and all of it has to be drawn again.
  EXPECT_EQ(std::count(f.text.screen.rowDirty.begin(), f.text.screen.rowDirty.end(), true),
            Screen::kHeight);
  EXPECT_TRUE(setDrawingColor(f.g, 2).stops()) << "closed graphics are not open";
}

TEST(GraphicsClose, DoesNothingWhenNotOpen) {
  Fixture f;
  setCell(f.text.screen, 0, 0, Cell{'X', 7});
  closeGraphics(f.g);
  // Closing without an opening must not blank the text, as there was no picture over it.
  EXPECT_EQ(f.text.screen.at(0, 0).ch, 'X');
  EXPECT_EQ(f.display.closes, 0);
}

}  // namespace
}  // namespace skorv::gfx
