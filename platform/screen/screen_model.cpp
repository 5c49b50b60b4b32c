#include "platform/screen/screen_model.h"
#include "platform/screen/text_colours.h"

#include <algorithm>
#include <array>

namespace skorv {
namespace {

void damageRow(Screen& screen, int y) {
  screen.rowDirty[static_cast<size_t>(y)] = true;
  screen.anyDirty = true;
  ++screen.changes;
}

void damageAll(Screen& screen) {
  screen.rowDirty.fill(true);
  screen.anyDirty = true;
  ++screen.changes;
}

// Moves the cursor down one row in its column; below the window's last row the window scrolls.
void lineFeed(Screen& screen) {
  Rect& w = screen.window;
  if (screen.cursorY < w.bottom) {
    ++screen.cursorY;
    return;
  }
  for (int y = w.top; y < w.bottom; ++y) {
    for (int x = w.left; x <= w.right; ++x) setCell(screen, x, y, screen.at(x, y + 1));
  }
  for (int x = w.left; x <= w.right; ++x) setCell(screen, x, w.bottom, Cell{' ', screen.attribute});
}

// The bytes that move the cursor or ring instead of showing a glyph: 7, 8, 10 and 13.
constexpr std::array<uint8_t, 256> kControl = [] {
  std::array<uint8_t, 256> table{};
  for (size_t byte : {7u, 8u, 10u, 13u}) table[byte] = 1;
  return table;
}();

bool isControl(uint8_t byte) {
  return kControl[byte] != 0;
}

// Writes one byte at the cursor. Returns true when it was a bell.
bool putByte(Screen& screen, uint8_t byte) {
  const Rect& w = screen.window;
  switch (byte) {
    case 7:
      return true;
    case 8:
      if (screen.cursorX > w.left) --screen.cursorX;
      return false;
    case 10:
      lineFeed(screen);
      return false;
    case 13:
      screen.cursorX = w.left;
      return false;
    default:
      break;
  }
  setCell(screen, screen.cursorX, screen.cursorY, Cell{byte, screen.attribute});
  if (screen.cursorX < w.right) {
    ++screen.cursorX;
  } else {
    screen.cursorX = w.left;
    lineFeed(screen);
  }
  return false;
}

// Writes the glyphs at the front of `bytes` that fit on the cursor's row of the window, up to the
// first control byte, in one pass over the row's cells, wrapping after the last column. Returns
// how many bytes it wrote (0 when the first byte is a control byte).
size_t putGlyphRun(Screen& screen, std::string_view bytes) {
  const Rect& w = screen.window;
  if (screen.cursorX < w.left || screen.cursorX > w.right) return 0;
  const size_t room = std::min(bytes.size(), static_cast<size_t>(w.right - screen.cursorX + 1));
  Cell* cells =
      &screen.cells[static_cast<size_t>(screen.cursorY * Screen::kWidth + screen.cursorX)];
  const uint8_t attribute = screen.attribute;
  bool changed = false;
  size_t count = 0;
  for (; count < room; ++count) {
    const auto byte = static_cast<uint8_t>(bytes[count]);
    if (isControl(byte)) break;
    const Cell cell{byte, attribute};
    if (cells[count] == cell) continue;
    cells[count] = cell;
    changed = true;
  }
  if (count == 0) return 0;
  if (changed) damageRow(screen, screen.cursorY);
  screen.cursorX += static_cast<int>(count);
  if (screen.cursorX > w.right) {
    screen.cursorX = w.left;
    lineFeed(screen);
  }
  return count;
}

}  // namespace

Screen makeScreen(uint8_t startupAttribute) {
  Screen screen;
  screen.startupAttribute = static_cast<uint8_t>(startupAttribute & ~kBlink);
  screen.attribute = screen.startupAttribute;
  screen.cells.fill(Cell{' ', screen.startupAttribute});
  damageAll(screen);
  return screen;
}

Screen screenShowing(const Screen::Cells& cells, int cursorX, int cursorY) {
  Screen screen;
  screen.cells = cells;
  setCursor(screen, cursorX, cursorY);
  damageAll(screen);
  return screen;
}

void setCell(Screen& screen, int x, int y, Cell cell) {
  Cell& target = screen.cells[static_cast<size_t>(y * Screen::kWidth + x)];
  if (target == cell) return;
  target = cell;
  damageRow(screen, y);
}

void setScreenWindow(Screen& screen, Rect window) {
  screen.window = window;
  screen.cursorX = window.left;
  screen.cursorY = window.top;
  // A line written again in the new window is placed anew: it may land elsewhere or wrap.
  ++screen.changes;
}

void setCursor(Screen& screen, int x, int y) {
  screen.cursorX = x;
  screen.cursorY = y;
}

void setAttribute(Screen& screen, uint8_t attribute) {
  screen.attribute = attribute;
}

void blankScreen(Screen& screen) {
  screen.cells.fill(Cell{' ', screen.attribute});
  damageAll(screen);
  setCursor(screen, 0, 0);
}

void blankWindow(Screen& screen) {
  const Rect& w = screen.window;
  for (int y = w.top; y <= w.bottom; ++y) {
    for (int x = w.left; x <= w.right; ++x) setCell(screen, x, y, Cell{' ', screen.attribute});
  }
  screen.cursorX = w.left;
  screen.cursorY = w.top;
}

int putText(Screen& screen, std::string_view bytes) {
  int bells = 0;
  while (!bytes.empty()) {
    const auto first = static_cast<uint8_t>(bytes.front());
    size_t written = isControl(first) ? 0 : putGlyphRun(screen, bytes);
    if (written == 0) {
      if (putByte(screen, first)) ++bells;
      written = 1;
    }
    bytes.remove_prefix(written);
  }
  return bells;
}

int putLine(Screen& screen, std::string_view text) {
  return putText(screen, text) + putText(screen, "\r\n");
}

void eraseBeforeCursor(Screen& screen) {
  const Rect& w = screen.window;
  if (screen.cursorX > w.left) {
    --screen.cursorX;
  } else if (screen.cursorY > w.top) {
    --screen.cursorY;
    screen.cursorX = w.right;
  } else {
    return;
  }
  setCell(screen, screen.cursorX, screen.cursorY, Cell{' ', screen.attribute});
}

void markShown(Screen& screen) {
  screen.rowDirty.fill(false);
  screen.anyDirty = false;
}

}  // namespace skorv
