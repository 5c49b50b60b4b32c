// The screen model's own rules, without a device: damage, the window, wrap, scroll and the
// control bytes of console output. Coordinates here are 0-based screen cells.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/console_device.h"

namespace skorv {

// A screen of spaces in `startupAttribute` with blink cleared, the whole screen as window, the
// cursor top-left. Every row is damaged, as no device has shown this screen yet.
Screen makeScreen(uint8_t startupAttribute);

// Sets one cell; the row counts as damaged only when the byte or the attribute changed.
void setCell(Screen& screen, int x, int y, Cell cell);

// Fills the window with spaces in the current attribute and homes the cursor to its upper-left.
void blankWindow(Screen& screen);

// Writes the bytes at the cursor, one after the other, by the console's rules (13 first column,
// 10 down, 8 left, 7 no cell, every other byte a glyph; wrap after the window's last column,
// scroll below its last row). Returns how many bytes were bells (7), which the caller rings.
int putText(Screen& screen, std::string_view bytes);

// What putText(text) and then putText("\r\n") do. A line that is the last glyph run, written
// again where it stands in the same attribute, without reaching the window's last column or row,
// only moves the cursor to the start of the next row: the cells already show it.
int putLine(Screen& screen, std::string_view text);

// Blanks the cell before the cursor and moves the cursor onto it, going back to the previous
// row's last column from the window's left edge. Does nothing at the window's upper-left corner.
void eraseBeforeCursor(Screen& screen);

}  // namespace skorv
