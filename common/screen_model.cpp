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

bool isControl(uint8_t byte) {
  return byte == 7 || byte == 8 || byte == 10 || byte == 13;
}

// The loops below run over every byte without stopping early, so that the compiler can vectorise
// them: a progress line rewritten for every record costs a few instructions, not a few per byte.
bool holdsControl(std::string_view bytes) {
  bool found = false;
  for (char c : bytes) found |= isControl(static_cast<uint8_t>(c));
  return found;
}

// True when the cells already show these bytes in this attribute.
bool cellsShow(const Cell* cells, std::string_view bytes, uint8_t attribute) {
  unsigned difference = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    difference |= static_cast<unsigned>(cells[i].ch ^ static_cast<uint8_t>(bytes[i])) |
                  static_cast<unsigned>(cells[i].attr ^ attribute);
  }
  return difference == 0;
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
  const size_t room = static_cast<size_t>(w.right - screen.cursorX + 1);
  std::string_view run = bytes.substr(0, room);
  if (holdsControl(run)) {
    size_t count = 0;
    while (!isControl(static_cast<uint8_t>(run[count]))) ++count;
    run = run.substr(0, count);
  }
  Cell* cells = &screen.at(screen.cursorX, screen.cursorY);
  if (!cellsShow(cells, run, screen.attribute)) {
    for (size_t i = 0; i < run.size(); ++i)
      cells[i] = Cell{static_cast<uint8_t>(run[i]), screen.attribute};
    screen.rowDirty[static_cast<size_t>(screen.cursorY)] = true;
    screen.anyDirty = true;
  }
  const size_t count = run.size();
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

int putText(Screen& screen, std::string_view bytes) {
  int bells = 0;
  while (!bytes.empty()) {
    size_t written = putGlyphRun(screen, bytes);
    if (written == 0) {
      if (putByte(screen, static_cast<uint8_t>(bytes.front()))) ++bells;
      written = 1;
    }
    bytes.remove_prefix(written);
  }
  return bells;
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
