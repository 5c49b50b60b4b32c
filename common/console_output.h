// What console output and line-input echo share, below the Ctrl-Break check of the operations.
#pragma once

#include <string_view>

#include "common/console.h"

namespace skorv {

// Acts on a Ctrl-Break: drops the typed keys, shows "^C" and a line end, marks the console broken.
void actOnBreak(Console& console);

// The test at the start of every read and write: false when the console is broken, or becomes
// broken by a Ctrl-Break noticed now (which it then acts on).
inline bool mayReadOrWrite(Console& console) {
  if (console.broken) return false;
  if (console.device.takeBreak && console.device.takeBreak(console.device.context)) {
    actOnBreak(console);
    return false;
  }
  return true;
}

// Puts the bytes on the screen model and the device's stream, ringing the bell for each 7.
void putBytes(Console& console, std::string_view bytes);

// Hands the model to the device: at its frame rate, or at once when `now`.
inline void presentScreen(Console& console, bool now) {
  if (console.device.present) console.device.present(console.device.context, console.screen, now);
}

}  // namespace skorv
