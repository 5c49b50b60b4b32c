#include "common/repeated_line.h"

#include "common/console_output.h"

namespace skorv {

bool RepeatedLine::stillShown(const Console& console) const {
  const Screen& s = console.screen;
  // setWindow forgets the last run: the same serial also means the same window.
  return shown_ && !console.broken && s.lastRun.serial == runSerial_ && s.attribute == attribute_;
}

void RepeatedLine::write(Console& console) {
  Screen& s = console.screen;
  if (stillShown(console)) {
    // A Ctrl-Break noticed now is echoed where the line starts, as after moveCursor.
    s.cursorX = atX_;
    s.cursorY = atY_;
    if (!mayReadOrWrite(console)) return;
    s.cursorX = s.window.left;
    s.cursorY = atY_ + 1;
    presentScreen(console, false);
    return;
  }
  moveCursor(console, x_, y_);
  atX_ = s.cursorX;
  atY_ = s.cursorY;
  writeLine(console, text_);
  // Only a line now whole on its row as the last run, its line end having neither wrapped nor
  // scrolled, and not copied to a device's stream, can be known shown by the run's serial alone.
  const Screen::GlyphRun& run = s.lastRun;
  const bool moved = atX_ == s.window.left + x_ - 1 && atY_ == s.window.top + y_ - 1;
  shown_ = moved && !console.broken && !console.device.stream && run.length == text_.size() &&
           run.x == atX_ && run.y == atY_ && s.cursorX == s.window.left && s.cursorY == atY_ + 1;
  runSerial_ = run.serial;
  attribute_ = s.attribute;
}

}  // namespace skorv
