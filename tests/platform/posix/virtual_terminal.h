// A real terminal emulator (libvterm) to feed terminal output into and read back what a terminal
// would show: the tests compare that with the screen model.
#pragma once

#include <vterm.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen/console_device.h"

namespace skorv {

struct ShownCell {
  char32_t codePoint = 0;  // 0: nothing was ever written there
  int foreground = -1;     // palette index in SGR order (1 red, 4 blue, 9 bright red); -1 default
  int background = -1;
  bool blink = false;
  friend bool operator==(const ShownCell&, const ShownCell&) = default;
};

struct VirtualTerminal {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  int columns = 0;
  int rows = 0;

  VirtualTerminal(int columnCount, int rowCount);
  ~VirtualTerminal();
  VirtualTerminal(const VirtualTerminal&) = delete;
  VirtualTerminal& operator=(const VirtualTerminal&) = delete;

  void feed(std::string_view bytes);
  ShownCell cell(int column, int row) const;  // 0-based
  int cursorColumn() const;
  int cursorRow() const;
};

// What a terminal shows for a model cell: its glyph in the PC colours mapped to SGR order.
ShownCell expectedCell(const Cell& cell);

// "" when the terminal shows the model's cells from (originX, originY) on, over its whole size;
// else where and how the first cell differs.
std::string compareWithModel(const VirtualTerminal& terminal, const Screen& screen, int originX,
                             int originY);

}  // namespace skorv
