#include "common/screen_model.h"

namespace skorv {
namespace {

constexpr uint8_t kBlink = 0x80;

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

}  // namespace

Screen makeScreen(uint8_t startupAttribute) {
  Screen screen;
  screen.startupAttribute = static_cast<uint8_t>(startupAttribute & ~kBlink);
  screen.attribute = screen.startupAttribute;
  screen.cells.fill(Cell{' ', screen.startupAttribute});
  screen.rowDirty.fill(true);
  screen.anyDirty = true;
  return screen;
}

void setCell(Screen& screen, int x, int y, Cell cell) {
  Cell& target = screen.at(x, y);
  if (target == cell) return;
  target = cell;
  screen.rowDirty[static_cast<size_t>(y)] = true;
  screen.anyDirty = true;
}

void blankWindow(Screen& screen) {
  const Rect& w = screen.window;
  for (int y = w.top; y <= w.bottom; ++y) {
    for (int x = w.left; x <= w.right; ++x) setCell(screen, x, y, Cell{' ', screen.attribute});
  }
  screen.cursorX = w.left;
  screen.cursorY = w.top;
}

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

}  // namespace skorv
