// The device a console is shown on and read from. A device shows the screen model (a terminal,
// plain standard output, nothing at all in tests) and delivers keys as DOS key bytes. A device is
// a small struct of function pointers; a null pointer means "does nothing".
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "platform/screen/screen_model.h"

namespace skorv {

// What a device last showed of the model, as far as it knows.
struct DeviceShows {
  bool valid = false;  // false: unknown, and the next present looks at every cell
  int cursorX = -1;    // the device's cursor in model cells; -1: unknown
  int cursorY = -1;
};

// True when a device that last showed `shown` already shows `screen`: no cell has changed since
// and the cursor is where the device has it.
inline bool showsScreen(const DeviceShows& shown, const Screen& screen) {
  return shown.valid && !screen.anyDirty && screen.cursorX == shown.cursorX &&
         screen.cursorY == shown.cursorY;
}

// The bits of ConsoleDevice::signals.
inline constexpr unsigned kBreakSignal = 1;    // a Ctrl-Break waits to be taken
inline constexpr unsigned kRepaintSignal = 2;  // the device must show the whole model again

struct ConsoleDevice {
  void* context = nullptr;
  // Shows the model (changed rows and the cursor). Unless `now`, at most at the frame rate; a call
  // when no frame is due costs next to nothing. Clears the model's damage when it has shown it.
  void (*present)(void* context, Screen& screen, bool now) = nullptr;
  // Every byte that writeText puts on the screen, in order, for a device that shows a stream of
  // text instead of the model (no terminal: plain lines on standard output).
  void (*stream)(void* context, std::string_view bytes) = nullptr;
  // Waits for the next key byte: the character, or 0 and then the PC scan code for a key without
  // one. Returns -1 when no more input can come (end of standard input without a terminal) or a
  // Ctrl-Break ended the wait; the console acts on -1 as on a Ctrl-Break.
  int (*readKey)(void* context) = nullptr;
  // Drops every key typed but not yet read.
  void (*discardKeys)(void* context) = nullptr;
  // True once for each Ctrl-Break (Ctrl-C) that has arrived since the last call.
  bool (*takeBreak)(void* context) = nullptr;
  void (*sleep)(void* context, int milliseconds) = nullptr;
  void (*beep)(void* context) = nullptr;

  // Given by a device that can tell without a call that takeBreak and present have nothing to do,
  // so that a line rewritten for every record costs a few loads. `signals` holds the signal bits
  // that wait for the device: while it reads 0, takeBreak is not asked. `shown` is what the device
  // last showed: while it shows the model and `signals` reads 0, a present that is not `now` is
  // not made. Both are kept by the device and live as long as it.
  const std::atomic<unsigned>* signals = nullptr;
  const DeviceShows* shown = nullptr;
};

}  // namespace skorv
