// The console events the Windows console device answers, and the process-wide state their handler
// uses: an event that wakes a waiting device, and the console modes to restore. The handler
// raises the device's signal bits (signal_bits.h).
//
// Ctrl-C and Ctrl-Break set the break bit and wake the wait (the handler runs on a thread of its
// own). A console that is closed, a logoff or a shutdown restores the console first and then
// ends the process as Windows does.
#pragma once

#include <windows.h>

#include <atomic>
#include <string_view>

#include "platform/screen/console_device.h"
#include "platform/terminal/signal_bits.h"

namespace skorv {

// The console as it was found, to be put back at close and at an abnormal end.
struct SavedConsole {
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  DWORD inputMode = 0;
  WORD textAttributes = 0x07;  // what the console writes text in
  CONSOLE_CURSOR_INFO cursor{};
};

// Writes every byte to a console, a file or a pipe; gives up when it takes nothing.
void writeBytes(HANDLE output, std::string_view bytes);

// Installs the Ctrl-C handler; `console`, when given, is restored by an abnormal end.
void installBreakHandler(const SavedConsole* console);
// Removes the handler and forgets the console.
void removeBreakHandler();
// Puts the console's input mode, text attributes and cursor back as they were.
void restoreConsole(const SavedConsole& console);

// Set when a Ctrl-C arrives: a wait on it ends at once.
HANDLE wakeEvent();

}  // namespace skorv
