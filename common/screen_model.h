// The screen model's own rules, without a device: damage, the window, wrap, scroll and the
// control bytes of console output. Coordinates here are 0-based screen cells.
#pragma once

#include <cstdint>

#include "platform/console_device.h"

namespace skorv {

// A screen of spaces in `startupAttribute` with blink cleared, the whole screen as window, the
// cursor top-left. Every row is damaged, as no device has shown this screen yet.
Screen makeScreen(uint8_t startupAttribute);

// Sets one cell; the row counts as damaged only when the byte or the attribute changed.
void setCell(Screen& screen, int x, int y, Cell cell);

// Fills the window with spaces in the current attribute and homes the cursor to its upper-left.
void blankWindow(Screen& screen);

// Writes one byte at the cursor by the console's rules (13 first column, 10 down, 8 left, 7 no
// cell, every other byte a glyph; wrap after the window's last column, scroll below its last
// row). Returns true when the byte was a bell (7), which the caller rings.
bool putByte(Screen& screen, uint8_t byte);

// Blanks the cell before the cursor and moves the cursor onto it, going back to the previous
// row's last column from the window's left edge. Does nothing at the window's upper-left corner.
void eraseBeforeCursor(Screen& screen);

}  // namespace skorv
