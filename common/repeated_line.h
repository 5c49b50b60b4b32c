// A line written again and again at one place of the window, such as the progress line the
// record loop rewrites for every record.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/console.h"

namespace skorv {

class RepeatedLine {
 public:
  // `text` is fixed for the life of the line.
  constexpr RepeatedLine(int x, int y, std::string_view text) : x_(x), y_(y), text_(text) {}

  // moveCursor(x, y), then writeLine(text). While the screen counts no change since this object
  // last wrote the line (no cell, no window) and the attribute is the same, writing it again
  // changes no cell and only moves the cursor past it: then it costs a few tests besides the
  // Ctrl-Break test and the device's test for a due frame that every write makes.
  void write(Console& console);

 private:
  // True when the line, written now, would change nothing but the cursor.
  bool stillShown(const Console& console) const;

  int x_;
  int y_;
  std::string_view text_;
  // What the screen was after the last full write, when the line was left whole on its row.
  bool shown_ = false;
  uint64_t changes_ = 0;
  uint8_t attribute_ = 0;
  int atX_ = 0;  // where the line starts, 0-based screen cell
  int atY_ = 0;
};

}  // namespace skorv
