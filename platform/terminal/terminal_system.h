// What each system's terminal gives the console device of terminal_device.cpp (posix/terminal.cpp,
// windows/terminal.cpp): opening and closing it, its size, sending bytes to it, and its keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/terminal/screen_renderer.h"
#include "platform/terminal/terminal.h"

namespace skorv {

// What the device keeps of the frames it sends, in every system's Terminal.
struct TerminalFrame {
  TerminalSize size;
  ShownFrame shown;
  std::string output;  // the bytes of one frame, sent at once
  int64_t lastFrameMilliseconds = 0;
};

// Sends the last frame again, whole: after a resize or a resume during a wait.
void repaintLastFrame(Terminal& terminal);

namespace system {

// Opens the terminal and takes the keyboard; nullptr when there is none (the plain device is
// used then).
Terminal* openTerminal();
// Restores what openTerminal changed and frees the terminal; the frame's last bytes are sent.
void closeTerminal(Terminal* terminal);
TerminalFrame& frameOf(Terminal& terminal);
// The terminal's size now, taken anew.
TerminalSize measure(Terminal& terminal);
// Sends every byte, as far as the terminal takes them.
void send(Terminal& terminal, std::string_view bytes);
// Takes what happened since the last look without waiting (a resize that arrives as an event).
void takeEvents(Terminal& terminal);
// A monotonic clock in milliseconds, for the frame rate.
int64_t nowMilliseconds();

int readKey(Terminal& terminal);
void discardKeys(Terminal& terminal);
void sleep(Terminal& terminal, int milliseconds);
void beep(Terminal& terminal);
bool query(Terminal& terminal, std::string_view query, std::string& reply,
           bool (*isComplete)(std::string_view reply), int timeoutMilliseconds);

}  // namespace system
}  // namespace skorv
