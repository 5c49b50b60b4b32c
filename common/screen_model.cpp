#include "common/screen_model.h"
#include "platform/text_colours.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace skorv {
namespace {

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

// True when `bytes` begin with the screen's last run of glyphs, written at the cursor in the
// current attribute, and that run would be the whole of what putGlyphRun writes now: the cells
// already show it.
bool repeatsLastRun(const Screen& screen, std::string_view bytes, size_t room) {
  const Screen::GlyphRun& last = screen.lastRun;
  const size_t length = last.length;
  return length != 0 && last.x == screen.cursorX && last.y == screen.cursorY &&
         last.attribute == screen.attribute && length <= room &&
         (length == bytes.size() || length == room ||
          isControl(static_cast<uint8_t>(bytes[length]))) &&
         std::memcmp(last.bytes.data(), bytes.data(), length) == 0;
}

// True when `text` is the last glyph run, at the cursor in the current attribute, and a line end
// after it would reach neither the window's last column nor its last row.
bool lineRepeatsLastRun(const Screen& screen, std::string_view text) {
  const Screen::GlyphRun& last = screen.lastRun;
  const Rect& w = screen.window;
  return last.length != 0 && last.length == text.size() && last.x == screen.cursorX &&
         last.y == screen.cursorY && last.attribute == screen.attribute &&
         screen.cursorX + static_cast<int>(last.length) <= w.right && screen.cursorY < w.bottom &&
         std::memcmp(last.bytes.data(), text.data(), last.length) == 0;
}

// Writes the glyphs at the front of `bytes` that fit on the cursor's row of the window, up to the
// first control byte, in one pass over the row's cells, wrapping after the last column. Returns
// how many bytes it wrote (0 when the first byte is a control byte).
size_t putGlyphRun(Screen& screen, std::string_view bytes) {
  const Rect& w = screen.window;
  if (screen.cursorX < w.left || screen.cursorX > w.right) return 0;
  const size_t room = std::min(bytes.size(), static_cast<size_t>(w.right - screen.cursorX + 1));
  size_t count = 0;
  if (repeatsLastRun(screen, bytes, room)) {
    count = screen.lastRun.length;
  } else {
    Cell* cells = &screen.at(screen.cursorX, screen.cursorY);
    const uint8_t attribute = screen.attribute;
    bool changed = false;
    for (; count < room; ++count) {
      const auto byte = static_cast<uint8_t>(bytes[count]);
      if (isControl(byte)) break;
      const Cell cell{byte, attribute};
      if (cells[count] == cell) continue;
      cells[count] = cell;
      changed = true;
    }
    if (count == 0) return 0;
    if (changed) {
      screen.rowDirty[static_cast<size_t>(screen.cursorY)] = true;
      screen.anyDirty = true;
    }
    Screen::GlyphRun& last = screen.lastRun;
    last.x = screen.cursorX;
    last.y = screen.cursorY;
    last.attribute = attribute;
    last.length = static_cast<uint8_t>(count);
    std::memcpy(last.bytes.data(), bytes.data(), count);
    ++last.serial;
  }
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
  screen.lastRun.forget();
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
  // The cells already show the line: only its line end moves the cursor, to the next row.
  if (lineRepeatsLastRun(screen, text)) {
    screen.cursorX = screen.window.left;
    ++screen.cursorY;
    return 0;
  }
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

}  // namespace skorv
