// The graphics title skorv shows once per run: "G T" and "SKORV" in green on blue for three
// seconds, then back to the blank text screen.
#pragma once

#include <cstdint>
#include <span>

#include "common/console.h"
#include "platform/graphics/graphics.h"
#include "platform/outcome.h"

namespace skorv {

// The graphics facility of a run in its not-open state: it writes its error line on `console`,
// blanks that console's screen when graphics close, and finds its display on the console's
// terminal. `console` must outlive it.
gfx::Graphics makeTitleGraphics(Console& console);

struct TitleAnchors {
  uint16_t centreX = 0;
  uint16_t firstLineY = 0;   // "G T"
  uint16_t secondLineY = 0;  // "SKORV"
};

// Where the two lines are centred on a mode of the given largest x and y (unsigned arithmetic).
TitleAnchors titleAnchors(uint16_t maxX, uint16_t maxY);

// Registers the built-in fonts and drivers, opens graphics, draws the title, holds it 3000 ms
// and closes graphics. Returns Outcome::exit(1) after the failure's message when a registration
// fails or graphics could not be opened, and the console's break outcome after the pause.
Outcome showTitleScreen(Console& console, gfx::Graphics& graphics);

}  // namespace skorv
