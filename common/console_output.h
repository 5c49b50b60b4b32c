// What console output and line-input echo share, below the Ctrl-Break check of the operations.
#pragma once

#include <string_view>

#include "common/console.h"

namespace skorv {

// True when the device says that no signal waits for it: no Ctrl-Break, no repaint.
inline bool deviceQuiet(const ConsoleDevice& device) {
  return device.signals != nullptr && device.signals->load(std::memory_order_relaxed) == 0;
}

// Acts on a Ctrl-Break: drops the typed keys, shows "^C" and a line end, marks the console broken.
void actOnBreak(Console& console);

// The test at the start of every read and write: false when the console is broken, or becomes
// broken by a Ctrl-Break noticed now (which it then acts on).
inline bool mayReadOrWrite(Console& console) {
  if (console.broken) return false;
  if (deviceQuiet(console.device)) return true;
  if (console.device.takeBreak && console.device.takeBreak(console.device.context)) {
    actOnBreak(console);
    return false;
  }
  return true;
}

// Puts the bytes on the screen model and the device's stream, ringing the bell for each 7.
void putBytes(Console& console, std::string_view bytes);

// Hands the model to the device: at its frame rate, or at once when `now`. Inlined wherever it
// is written, so that the test for nothing to show costs no call.
[[gnu::always_inline]] inline void presentScreen(Console& console, bool now) {
  const ConsoleDevice& d = console.device;
  if (!now && d.shown != nullptr && deviceQuiet(d) && showsScreen(*d.shown, console.screen)) return;
  if (d.present) d.present(d.context, console.screen, now);
}

}  // namespace skorv
