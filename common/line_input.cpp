// Echoed line input with the DOS editing keys. A Ctrl-Break is looked for before every key; the
// echo itself is part of the read.
#include <algorithm>

#include "common/console.h"
#include "common/console_output.h"
#include "platform/screen/screen_model.h"

namespace skorv {
namespace {

constexpr uint8_t kCtrlA = 1;
constexpr uint8_t kCtrlD = 4;
constexpr uint8_t kCtrlF = 6;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kCtrlS = 19;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kFirstPrintable = 32;

// Removes the last typed byte and its echo (backspace, space, backspace).
void eraseLast(Console& console, std::string& line) {
  if (line.empty()) return;
  line.pop_back();
  if (console.device.stream) console.device.stream(console.device.context, "\b \b");
  eraseBeforeCursor(console.screen);
}

// Appends and echoes bytes of `bytes` while the line has room.
void append(Console& console, std::string& line, std::string_view bytes) {
  const size_t room = kMaxLineLength - std::min(line.size(), kMaxLineLength);
  const std::string_view taken = bytes.substr(0, room);
  if (taken.empty()) return;
  line += taken;
  putBytes(console, taken);
}

// The bytes of the previous line from the current length on (empty when it is no longer).
std::string_view previousFrom(const Console& console, size_t length) {
  const std::string_view previous = console.previousLine;
  return length < previous.size() ? previous.substr(length) : std::string_view{};
}

}  // namespace

std::string readLine(Console& console) {
  std::string line;
  while (true) {
    const uint8_t key = readKey(console);
    if (console.broken) return {};
    if (key >= kFirstPrintable) {
      const char typed = static_cast<char>(key);
      append(console, line, std::string_view(&typed, 1));
    } else if (key == kBackspace || key == kCtrlS) {
      eraseLast(console, line);
    } else if (key == kEsc || key == kCtrlA) {
      while (!line.empty()) eraseLast(console, line);
    } else if (key == kCtrlD) {
      append(console, line, previousFrom(console, line.size()).substr(0, 1));
    } else if (key == kCtrlF) {
      append(console, line, previousFrom(console, line.size()));
    } else if (key == kEnter) {
      putBytes(console, "\r\n");
      presentScreen(console, false);
      console.previousLine = line;
      return line;
    } else if (key == 0) {
      readKey(console);  // the scan code of a key without a character
    }
  }
}

uint8_t readLineChar(Console& console) {
  const std::string line = readLine(console);
  if (console.broken) return 0;
  if (!line.empty()) return static_cast<uint8_t>(line.front());
  readLine(console);
  return console.broken ? 0 : kEnter;
}

}  // namespace skorv
