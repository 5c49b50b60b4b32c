#include "platform/terminal/terminal_cells.h"

#include <algorithm>
#include <charconv>

#include "platform/screen/text_colours.h"

namespace skorv {
namespace {

constexpr char kEsc = 27;
// The PC's colour of each SGR colour number (red is 1 there, 4 on the PC): its own inverse.
constexpr size_t kLongestSequence = 32;  // a longer unfinished sequence is noise, dropped

void markChanged(TerminalCells& grid, int x, int y) {
  RowChange& row = grid.changes[static_cast<size_t>(y)];
  if (row.first > row.last) {
    row = {x, x};
  } else {
    row.first = std::min(row.first, x);
    row.last = std::max(row.last, x);
  }
}

void put(TerminalCells& grid, char16_t glyph) {
  if (grid.cursorX >= grid.columns || grid.cursorY >= grid.rows) return;
  TerminalCell& cell = grid.cells[static_cast<size_t>(grid.cursorY * grid.columns + grid.cursorX)];
  const TerminalCell written{glyph, grid.colours};
  if (cell != written) {
    cell = written;
    markChanged(grid, grid.cursorX, grid.cursorY);
  }
  ++grid.cursorX;
}

void eraseAll(TerminalCells& grid) {
  const TerminalCell blank{u' ', grid.colours};
  for (int y = 0; y < grid.rows; ++y) {
    for (int x = 0; x < grid.columns; ++x) {
      TerminalCell& cell = grid.cells[static_cast<size_t>(y * grid.columns + x)];
      if (cell != blank) {
        cell = blank;
        markChanged(grid, x, y);
      }
    }
  }
}

void applySgr(TerminalCells& grid, int code) {
  uint8_t foreground = grid.colours & 0x0F;
  uint8_t background = static_cast<uint8_t>(grid.colours >> 4);
  if (code == 0) {
    foreground = kNormalCellColours & 0x0F;
    background = 0;
  } else if (code >= 30 && code <= 37) {
    foreground = static_cast<uint8_t>(swapRedAndBlue(code - 30));
  } else if (code >= 90 && code <= 97) {
    foreground = static_cast<uint8_t>(swapRedAndBlue(code - 90) + 8);
  } else if (code == 39) {
    foreground = kNormalCellColours & 0x0F;
  } else if (code >= 40 && code <= 47) {
    background = static_cast<uint8_t>(swapRedAndBlue(code - 40));
  } else if (code >= 100 && code <= 107) {
    background = static_cast<uint8_t>(swapRedAndBlue(code - 100) + 8);
  } else if (code == 49) {
    background = 0;
  }
  grid.colours = static_cast<uint8_t>(foreground | (background << 4));
}

// The numbers of a parameter string ("12;40"); an empty one is 0.
std::vector<int> parameters(std::string_view text) {
  std::vector<int> values;
  while (true) {
    const size_t end = std::min(text.find(';'), text.size());
    int value = 0;
    std::from_chars(text.data(), text.data() + end, value);
    values.push_back(value);
    if (end == text.size()) return values;
    text.remove_prefix(end + 1);
  }
}

void applyCsi(TerminalCells& grid, std::string_view body, char final) {
  const bool privateMode = !body.empty() && body.front() == '?';
  if (privateMode) body.remove_prefix(1);
  const std::vector<int> values = parameters(body);
  if (privateMode) {
    if (values.front() == 25 && (final == 'h' || final == 'l')) grid.cursorVisible = final == 'h';
    return;
  }
  switch (final) {
    case 'H':
    case 'f': {
      const int row = std::max(values[0], 1);
      const int column = values.size() > 1 ? std::max(values[1], 1) : 1;
      grid.cursorY = std::min(row, grid.rows) - 1;
      grid.cursorX = std::min(column, grid.columns) - 1;
      break;
    }
    case 'J':
      if (values.front() == 2) eraseAll(grid);
      break;
    case 'm':
      for (int code : values) applySgr(grid, code);
      break;
    default:
      break;
  }
}

// The length of an escape sequence at the start of `bytes`, applied; 0 when it is not complete.
size_t takeEscape(TerminalCells& grid, std::string_view bytes) {
  if (bytes.size() < 2) return 0;
  if (bytes[1] != '[') return 2;  // an escape other than CSI: skipped with its one byte
  for (size_t i = 2; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x40 && c <= 0x7E) {
      applyCsi(grid, bytes.substr(2, i - 2), static_cast<char>(c));
      return i + 1;
    }
  }
  return bytes.size() > kLongestSequence ? bytes.size() : 0;
}

// The length of the UTF-8 character at the start of `bytes`, put; 0 when it is not complete.
size_t takeCharacter(TerminalCells& grid, std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const size_t length = lead < 0x80    ? 1
                        : lead >= 0xF0 ? 4
                        : lead >= 0xE0 ? 3
                        : lead >= 0xC0 ? 2
                                       : 1;
  if (bytes.size() < length) return 0;
  char32_t point = length == 1 ? lead : static_cast<char32_t>(lead & (0x7F >> length));
  for (size_t i = 1; i < length; ++i) {
    point = (point << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
  }
  put(grid, point < 0x10000 ? static_cast<char16_t>(point) : u'?');
  return length;
}

}  // namespace

void resetCells(TerminalCells& grid, int columns, int rows) {
  grid.columns = std::max(columns, 1);
  grid.rows = std::max(rows, 1);
  grid.cells.assign(static_cast<size_t>(grid.columns * grid.rows), TerminalCell{});
  grid.changes.assign(static_cast<size_t>(grid.rows), RowChange{0, grid.columns - 1});
  grid.cursorX = 0;
  grid.cursorY = 0;
  grid.pending.clear();
}

void interpretBytes(TerminalCells& grid, std::string_view bytes) {
  std::string joined;
  if (!grid.pending.empty()) {
    joined = grid.pending + std::string(bytes);
    grid.pending.clear();
    bytes = joined;
  }
  while (!bytes.empty()) {
    size_t used = 1;
    switch (bytes[0]) {
      case kEsc:
        used = takeEscape(grid, bytes);
        break;
      case '\r':
        grid.cursorX = 0;
        break;
      case '\n':
        grid.cursorY = std::min(grid.cursorY + 1, grid.rows - 1);
        break;
      case '\b':
        grid.cursorX = std::max(grid.cursorX - 1, 0);
        break;
      default:
        if (static_cast<unsigned char>(bytes[0]) >= 0x20) used = takeCharacter(grid, bytes);
        break;
    }
    if (used == 0) {
      grid.pending = std::string(bytes);
      return;
    }
    bytes.remove_prefix(used);
  }
}

std::vector<RowChange> takeChanges(TerminalCells& grid) {
  std::vector<RowChange> taken(static_cast<size_t>(grid.rows));
  std::swap(taken, grid.changes);
  return taken;
}

}  // namespace skorv
