#include "platform/terminal/screen_renderer.h"

#include <algorithm>
#include <charconv>

#include "platform/screen/text_colours.h"
#include "platform/terminal/cp437.h"

namespace skorv {
namespace {

constexpr std::string_view kRepaintStart = "\x1b[0m\x1b[H\x1b[2J";

// SGR colour numbers in the order of the PC's colours (blue is 1 there, 4 here).

void appendNumber(std::string& out, int value) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// Cursor to a terminal cell, both 0-based.
void appendMove(std::string& out, int column, int row) {
  out += "\x1b[";
  appendNumber(out, row + 1);
  out += ';';
  appendNumber(out, column + 1);
  out += 'H';
}

int foregroundCode(int attribute) {
  const int colour = attribute & 0x0F;
  return (colour >= 8 ? 90 : 30) + swapRedAndBlue(colour & 7);
}

int backgroundCode(int attribute) {
  return 40 + swapRedAndBlue((attribute >> 4) & 7);
}

// The first model column or row to show so that `cursor` lies in a span of `size` cells, moving
// `origin` as little as possible.
int followCursor(int origin, int cursor, int size, int modelSize) {
  if (cursor < origin) origin = cursor;
  if (cursor >= origin + size) origin = cursor - size + 1;
  return std::clamp(origin, 0, modelSize - size);
}

}  // namespace

void appendLeavingSequence(const ShownFrame& shown, std::string& out) {
  out += "\x1b[0m\x1b[?25h";
  appendMove(out, shown.modelCursorX - shown.originX, shown.modelCursorY - shown.originY);
}

void appendAttribute(std::string& out, int current, uint8_t attribute) {
  if (current == attribute) return;
  const bool blink = (attribute & 0x80) != 0;
  const bool reset = current < 0 || ((current & 0x80) != 0 && !blink);
  out += "\x1b[";
  bool first = true;
  auto parameter = [&](int value) {
    if (!first) out += ';';
    appendNumber(out, value);
    first = false;
  };
  if (reset) parameter(0);
  if (reset || foregroundCode(current) != foregroundCode(attribute)) {
    parameter(foregroundCode(attribute));
  }
  if (reset || backgroundCode(current) != backgroundCode(attribute)) {
    parameter(backgroundCode(attribute));
  }
  if (blink && (reset || (current & 0x80) == 0)) parameter(5);
  out += 'm';
}

void renderScreen(ShownFrame& shown, Screen& screen, int terminalColumns, int terminalRows,
                  std::string& out) {
  constexpr int kWidth = Screen::kWidth;
  constexpr int kHeight = Screen::kHeight;
  const int columns = std::clamp(terminalColumns, 1, kWidth);
  const int rows = std::clamp(terminalRows, 1, kHeight);
  const int cursorX = std::clamp(screen.cursorX, 0, kWidth - 1);
  const int cursorY = std::clamp(screen.cursorY, 0, kHeight - 1);
  const int originX = followCursor(shown.valid ? shown.originX : 0, cursorX, columns, kWidth);
  const int originY = followCursor(shown.valid ? shown.originY : 0, cursorY, rows, kHeight);

  const bool whole = !shown.valid || columns != shown.columns || rows != shown.rows ||
                     originX != shown.originX || originY != shown.originY;
  if (whole) {
    out += kRepaintStart;
    shown.attribute = -1;
    shown.cursorX = originX;
    shown.cursorY = originY;
  }

  if (whole || screen.anyDirty) {
    for (int y = originY; y < originY + rows; ++y) {
      if (!whole && !screen.rowDirty[static_cast<size_t>(y)]) continue;
      for (int x = originX; x < originX + columns; ++x) {
        const Cell& cell = screen.at(x, y);
        const size_t index = static_cast<size_t>(y * kWidth + x);
        if (!whole && cell == shown.cells[index]) continue;
        if (shown.cursorX != x || shown.cursorY != y) appendMove(out, x - originX, y - originY);
        appendAttribute(out, shown.attribute, cell.attr);
        out += cp437Glyph(cell.ch);
        shown.attribute = cell.attr;
        shown.cursorX = x + 1;  // past the last shown column this matches no cell: a move follows
        shown.cursorY = y;
      }
    }
    shown.cells = screen.cells;
  }

  if (shown.cursorX != cursorX || shown.cursorY != cursorY) {
    appendMove(out, cursorX - originX, cursorY - originY);
    shown.cursorX = cursorX;
    shown.cursorY = cursorY;
  }

  shown.valid = true;
  shown.columns = columns;
  shown.rows = rows;
  shown.originX = originX;
  shown.originY = originY;
  shown.modelCursorX = cursorX;
  shown.modelCursorY = cursorY;
  markShown(screen);
}

}  // namespace skorv
