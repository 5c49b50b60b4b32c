#include "common/repeated_line.h"

#include "common/console_output.h"

namespace skorv {

bool RepeatedLine::stillShown(const Console& console) const {
  const Screen& s = console.screen;
  return shown_ && !console.broken && s.changes == changes_ && s.attribute == attribute_;
}

void RepeatedLine::write(Console& console) {
  Screen& s = console.screen;
  if (stillShown(console)) {
    // A Ctrl-Break noticed now is echoed where the line starts, as after moveCursor.
    setCursor(s, atX_, atY_);
    if (!mayReadOrWrite(console)) return;
    setCursor(s, s.window.left, atY_ + 1);
    presentScreen(console, false);
    return;
  }
  moveCursor(console, x_, y_);
  atX_ = s.cursorX;
  atY_ = s.cursorY;
  writeLine(console, text_);
  // Written again from the same place on unchanged cells, a line of glyphs only (no bell to ring,
  // no cursor move of its own) whose line end neither wrapped nor scrolled sets every cell to
  // what it already holds. It is known shown while the screen counts no change, unless a device
  // takes a copy of every byte.
  const bool moved = atX_ == s.window.left + x_ - 1 && atY_ == s.window.top + y_ - 1;
  const bool glyphsOnly = text_.find_first_of("\a\b\n\r") == std::string_view::npos;
  shown_ = moved && glyphsOnly && !console.broken && !console.device.stream &&
           s.cursorX == s.window.left && s.cursorY == atY_ + 1 &&
           atX_ + static_cast<int>(text_.size()) <= s.window.right;
  changes_ = s.changes;
  attribute_ = s.attribute;
}

}  // namespace skorv
