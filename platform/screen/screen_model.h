// The screen model: a fixed 80x25 screen of cells (code page 437 byte + text attribute), its
// window, cursor and attribute, and the damage a device has not shown yet. Every change to a
// screen goes through the operations below, which keep the damage and the change count; the
// devices, the console and the graphics facility read the fields and change nothing themselves.
// Coordinates are 0-based screen cells.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace skorv {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A rectangle of screen cells, 0-based, both corners included.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

struct Screen {
  static constexpr int kWidth = 80;
  static constexpr int kHeight = 25;
  using Cells = std::array<Cell, kWidth * kHeight>;

  Cells cells{};
  Rect window{0, 0, kWidth - 1, kHeight - 1};
  int cursorX = 0;
  int cursorY = 0;
  uint8_t attribute = 7;
  uint8_t startupAttribute = 7;
  // Damage since a device last showed the model: rows whose cells changed.
  std::array<bool, kHeight> rowDirty{};
  bool anyDirty = false;
  // Counts the changes of cells and of the window. While it stays the same, the same bytes
  // written at the same place in the same attribute change nothing.
  uint64_t changes = 0;

  const Cell& at(int x, int y) const { return cells[static_cast<size_t>(y * kWidth + x)]; }
};

// A screen of spaces in `startupAttribute` with blink cleared, the whole screen as window, the
// cursor top-left. Every row is damaged, as no device has shown this screen yet.
Screen makeScreen(uint8_t startupAttribute);

// A screen holding `cells` with the cursor at (cursorX, cursorY), every row damaged: what a
// device last showed, to be shown again whole.
Screen screenShowing(const Screen::Cells& cells, int cursorX, int cursorY);

// Sets one cell; the row counts as damaged only when the byte or the attribute changed.
void setCell(Screen& screen, int x, int y, Cell cell);

// Makes `window` the window and homes the cursor to its upper-left.
void setScreenWindow(Screen& screen, Rect window);

void setCursor(Screen& screen, int x, int y);
void setAttribute(Screen& screen, uint8_t attribute);

// Fills the window with spaces in the current attribute and homes the cursor to its upper-left.
void blankWindow(Screen& screen);

// Fills the whole screen with spaces in the current attribute and puts the cursor top-left,
// whatever the window: the text screen as a graphics mode leaves it.
void blankScreen(Screen& screen);

// Writes the bytes at the cursor, one after the other, by the console's rules (13 first column,
// 10 down, 8 left, 7 no cell, every other byte a glyph; wrap after the window's last column,
// scroll below its last row). Returns how many bytes were bells (7), which the caller rings.
int putText(Screen& screen, std::string_view bytes);

// What putText(text) and then putText("\r\n") do.
int putLine(Screen& screen, std::string_view text);

// Blanks the cell before the cursor and moves the cursor onto it, going back to the previous
// row's last column from the window's left edge. Does nothing at the window's upper-left corner.
void eraseBeforeCursor(Screen& screen);

// A device has shown the whole model: no row is damaged any more.
void markShown(Screen& screen);

}  // namespace skorv
