// The bytes that bring a terminal up to date with the screen model: only the cells that changed,
// an SGR sequence where the attribute changes, and the terminal's cursor at the model's.
//
// Attributes map to SGR foreground 30-37 (colours 8-15: 90-97), background 40-47 and blink 5.
// A terminal smaller than 80x25 shows the part of the model that fits, starting at its top-left
// corner; when the cursor leaves that part, the part moves just far enough to hold it again, so
// the place the program writes or reads at is always in sight. The real terminal never wraps or
// scrolls.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/screen/console_device.h"

namespace skorv {

// What the terminal shows, as far as the renderer knows. `valid` false: the terminal's contents
// are unknown, and the next render repaints all; cursorX and cursorY: the terminal's cursor in
// model cells, -1 when unknown.
struct ShownFrame : DeviceShows {
  std::array<Cell, Screen::kWidth * Screen::kHeight> cells{};  // the model as last rendered
  int columns = 0;  // model columns and rows the terminal shows
  int rows = 0;
  int originX = 0;  // the model cell at the terminal's upper-left corner
  int originY = 0;
  int modelCursorX = 0;  // the model's cursor as last rendered
  int modelCursorY = 0;
  int attribute = -1;  // the attribute the terminal draws in; -1: unknown
};

// Appends to `out` what turns a terminal of the given size, showing `shown`, into one showing
// `screen`, and records that in `shown`. Clears the screen's damage. Appends nothing when nothing
// changed.
void renderScreen(ShownFrame& shown, Screen& screen, int terminalColumns, int terminalRows,
                  std::string& out);

// Appends what a program leaves behind: the normal attribute (SGR 0), the cursor shown, and at
// the model's cursor as last rendered, so what follows appears below the program's text.
void appendLeavingSequence(const ShownFrame& shown, std::string& out);

// Appends the SGR sequence that changes the terminal's attribute from `current` (-1: unknown) to
// `attribute`; nothing when they are equal.
void appendAttribute(std::string& out, int current, uint8_t attribute);

}  // namespace skorv
