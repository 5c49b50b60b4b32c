/*
 * Shows the title by driving the graphics facility through one fixed sequence: register fonts,
 * register drivers, open, draw, pause, close. Each step that can end the run returns an Outcome,
 * and the caller passes a stopping one straight up, skipping the steps after it. The console
 * serves both as the facility's output and as the place where registration failures are reported.
 */
#include "title/title_screen.h"

#include "platform/screen/text_colours.h"
#include "title/built_in_drivers.h"
#include "title/built_in_fonts.h"

namespace skorv {
namespace {

constexpr int kCentre = 1;
constexpr int kHorizontalDirection = 0;
constexpr int kTitleMagnification = 6;
constexpr int kTitlePauseMs = 3000;
constexpr int kLineOffset = 20;

// `context` must be the Console that makeTitleGraphics passes beside this callback.
void writeConsoleLine(void* context, std::string_view line) {
  writeLine(*static_cast<Console*>(context), line);
}

// Registers the fonts in their order; `triplex` gets the number of the last. A refused font ends
// the program with the facility's error text.
Outcome registerFonts(Console& console, gfx::Graphics& graphics, int& triplex) {
  // The triplex font has to stay last: every pass overwrites `triplex`, and drawTitle uses the
  // number left by the final one.
  for (std::span<const uint8_t> font :
       {title::kGothicFont, title::kSmallFont, title::kSansSerifFont, title::kTriplexFont}) {
    triplex = gfx::registerFont(graphics, font);
    if (triplex < 0) {
      writeText(console, "like major malfunction dude");
      writeText(console, gfx::graphicsErrorText(graphics, gfx::graphicsResult(graphics)));
      // Ends the line that the two writeText calls built up.
      writeLine(console, "");
      return Outcome::exit(1);
    }
  }
  return Outcome::proceed();
}

Outcome registerDrivers(Console& console, gfx::Graphics& graphics) {
  for (std::span<const uint8_t> driver :
       {title::kAttDriver, title::kCgaDriver, title::kEgaVgaDriver, title::kHercDriver}) {
    if (gfx::registerDriver(graphics, driver) < 0) {
      writeLine(console, "CANNOT FIND CORRECT DRIVER");
      return Outcome::exit(1);
    }
  }
  return Outcome::proceed();
}

// The justification, style and colours, then the two lines, each drawn again one pixel further
// right for a bold look. Stops at the first operation refused because graphics are not open.
Outcome drawTitle(gfx::Graphics& graphics, int triplex, const TitleAnchors& at) {
  const int x = at.centreX;
  if (Outcome o = gfx::setTextJustification(graphics, kCentre, kCentre); o.stops()) return o;
  if (Outcome o = gfx::setTextStyle(graphics, triplex, kHorizontalDirection, kTitleMagnification);
      o.stops()) {
    return o;
  }
  if (Outcome o = gfx::setBackgroundColor(graphics, kBlue); o.stops()) return o;
  if (Outcome o = gfx::setDrawingColor(graphics, kGreen); o.stops()) return o;
  // Two passes for "G T", at x and x + 1; "SKORV" below gets three, up to x + 2, so its strokes
  // come out thicker.
  for (int dx : {0, 1}) {
    if (Outcome o = gfx::drawText(graphics, x + dx, at.firstLineY, "G T"); o.stops()) return o;
  }
  for (int dx : {0, 1, 2}) {
    if (Outcome o = gfx::drawText(graphics, x + dx, at.secondLineY, "SKORV"); o.stops()) return o;
  }
  return Outcome::proceed();
}

}  // namespace

gfx::Graphics makeTitleGraphics(Console& console) {
  return gfx::makeGraphics({&console, writeConsoleLine, &console.screen, &console.device});
}

TitleAnchors titleAnchors(uint16_t maxX, uint16_t maxY) {
  // Halves round down: maxima of 639 and 349 give centre 319 and lines at 154 and 194. With maxY
  // below 40 the first line's y would be negative and wraps to a large unsigned value.
  return {static_cast<uint16_t>(maxX / 2), static_cast<uint16_t>(maxY / 2 - kLineOffset),
          static_cast<uint16_t>(maxY / 2 + kLineOffset)};
}

Outcome showTitleScreen(Console& console, gfx::Graphics& graphics) {
  int triplex = 0;
  if (Outcome o = registerFonts(console, graphics, triplex); o.stops()) return o;
  if (Outcome o = registerDrivers(console, graphics); o.stops()) return o;
  int16_t request = 0;
  int16_t mode = 0;
  // No result is checked here. When graphics did not open, the first call in drawTitle is refused
  // and its Outcome returns before the pause.
  gfx::openGraphics(graphics, request, mode, "");
  const uint16_t height = gfx::maxY(graphics);
  const uint16_t width = gfx::maxX(graphics);
  if (Outcome o = drawTitle(graphics, triplex, titleAnchors(width, height)); o.stops()) return o;
  pause(console, kTitlePauseMs);
  gfx::closeGraphics(graphics);
  // Asked only after graphics are closed, so a break during the pause still leaves the text screen
  // restored.
  return breakOutcome(console);
}

}  // namespace skorv
