// The console device of the running program: the controlling terminal when there is one, else the
// plain standard streams.
//
// On a terminal (/dev/tty, whatever standard input and output are redirected to) the device puts
// the terminal in raw mode (ICANON, ECHO and IXON off, ISIG on), shows the screen model with UTF-8
// glyphs for code page 437 and SGR colours, sending only what changed and at most about 60 frames
// a second, and decodes keys into DOS key bytes. Nothing uses the alternate screen; closing resets
// the attributes and restores the terminal mode, leaving the screen as it stands.
// Ctrl-C only sets a flag (taken by ConsoleDevice::takeBreak); SIGTERM and SIGHUP restore the
// terminal and end the program; SIGWINCH repaints; after Ctrl-Z and resume the mode is set again
// and the screen repainted.
// Without a controlling terminal, text goes to standard output as plain lines, keys come from
// standard input, and the end of input reads as -1.
#pragma once

#include <string>
#include <string_view>

#include "platform/screen/console_device.h"

namespace skorv {

struct Terminal;  // the open controlling terminal; owned by the device

struct TerminalSize {
  int columns = 80;
  int rows = 25;
  int pixelWidth = 0;  // 0 when the terminal does not say
  int pixelHeight = 0;
};

// Opens the console device for this process. Never fails: without a terminal it is the plain one.
ConsoleDevice openConsoleDevice();
// Shows what is pending, resets attributes, restores the terminal mode and frees the device.
void closeConsoleDevice(ConsoleDevice& device);

// The terminal behind a device opened by openConsoleDevice, or nullptr for the plain device.
Terminal* terminalOf(const ConsoleDevice& device);

TerminalSize terminalSize(Terminal& terminal);
// Writes bytes to the terminal as they are (graphics output).
void writeTerminal(Terminal& terminal, std::string_view bytes);
// Sends a query and collects the reply until `isComplete(reply)` or the timeout. Key bytes that
// arrive meanwhile stay queued for readKey. Returns false on timeout.
bool queryTerminal(Terminal& terminal, std::string_view query, std::string& reply,
                   bool (*isComplete)(std::string_view reply), int timeoutMilliseconds);
// Forgets what the terminal shows, so the next present repaints every cell.
void invalidateTerminal(Terminal& terminal);

}  // namespace skorv
