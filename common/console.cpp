#include "common/console.h"

#include "common/console_output.h"
#include "platform/screen/screen_model.h"
#include "platform/screen/text_colours.h"

namespace skorv {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBreakEcho = "^C";

void ringBells(Console& console, int bells) {
  if (console.device.beep) {
    for (int i = 0; i < bells; ++i) console.device.beep(console.device.context);
  }
}

// The text and a line end, on the device's stream and the screen model.
void putLineBytes(Console& console, std::string_view text) {
  if (console.device.stream) {
    console.device.stream(console.device.context, text);
    console.device.stream(console.device.context, kLineEnd);
  }
  ringBells(console, putLine(console.screen, text));
  console.lastLine = text;
}

}  // namespace

void actOnBreak(Console& console) {
  if (console.device.discardKeys) console.device.discardKeys(console.device.context);
  putLineBytes(console, kBreakEcho);
  presentScreen(console, true);
  console.broken = true;
}

void putBytes(Console& console, std::string_view bytes) {
  if (console.device.stream) console.device.stream(console.device.context, bytes);
  ringBells(console, putText(console.screen, bytes));
}

Console makeConsole(ConsoleDevice device, uint8_t startupAttribute) {
  return Console{makeScreen(startupAttribute), device, {}, false, {}, {}};
}

Outcome breakOutcome(const Console& console) {
  return console.broken ? Outcome::exit(kBreakExitCode) : Outcome::proceed();
}

void clearWindow(Console& console) {
  if (console.broken) return;
  blankWindow(console.screen);
  presentScreen(console, false);
}

void setWindow(Console& console, int x1, int y1, int x2, int y2) {
  if (console.broken) return;
  if (x1 < 1 || x1 > x2 || x2 > Screen::kWidth || y1 < 1 || y1 > y2 || y2 > Screen::kHeight) {
    return;
  }
  setScreenWindow(console.screen, Rect{x1 - 1, y1 - 1, x2 - 1, y2 - 1});
}

void moveCursor(Console& console, int x, int y) {
  if (console.broken) return;
  Screen& s = console.screen;
  const Rect& w = s.window;
  if (x < 1 || x > w.right - w.left + 1 || y < 1 || y > w.bottom - w.top + 1) return;
  setCursor(s, w.left + x - 1, w.top + y - 1);
}

void setForeground(Console& console, int color) {
  if (console.broken) return;
  const uint8_t attr = console.screen.attribute;
  const auto blink = static_cast<uint8_t>(color > 15 ? kBlink : 0);
  setAttribute(console.screen, static_cast<uint8_t>((attr & 0x70) | (color & 0x0F) | blink));
}

void setBackground(Console& console, int color) {
  if (console.broken) return;
  const uint8_t attr = console.screen.attribute;
  setAttribute(console.screen, static_cast<uint8_t>((attr & 0x8F) | ((color & 0x07) << 4)));
}

void restoreNormalAttribute(Console& console) {
  if (console.broken) return;
  setAttribute(console.screen, console.screen.startupAttribute);
}

void pause(Console& console, int milliseconds) {
  if (console.broken) return;
  presentScreen(console, true);
  if (console.device.sleep) console.device.sleep(console.device.context, milliseconds);
}

uint8_t readKey(Console& console) {
  if (!mayReadOrWrite(console)) return 0;
  presentScreen(console, true);
  const int key = console.device.readKey ? console.device.readKey(console.device.context) : -1;
  if (key < 0) {
    actOnBreak(console);
    return 0;
  }
  return static_cast<uint8_t>(key);
}

void writeText(Console& console, std::string_view text) {
  if (!mayReadOrWrite(console)) return;
  putBytes(console, text);
  presentScreen(console, false);
}

void writeLine(Console& console, std::string_view text) {
  if (!mayReadOrWrite(console)) return;
  putLineBytes(console, text);
  presentScreen(console, false);
}

void flushConsole(Console& console) {
  if (console.broken) return;
  presentScreen(console, true);
}
}  // namespace skorv
