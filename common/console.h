// The text console both programs draw on: an 80x25 screen model with a window, a cursor and a
// current attribute, shown on a ConsoleDevice.
//
// Attributes: bits 0-3 foreground, 4-6 background, 7 blink. Coordinates given to the operations
// are 1-based. Text is bytes of code page 437. Console operations never fail; a Ctrl-Break noticed
// at any read or write empties the key queue, writes "^C" and a line end and marks the console
// broken, after which every console operation does nothing and the program must end with 255
// (see `broken`).
//
// The operations live in console.cpp, except the line input (line_input.cpp) and the
// failed-operation stop (failed_operation.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/outcome.h"
#include "platform/screen/console_device.h"

namespace dos {
struct FileFailure;
}  // namespace dos

namespace skorv {

inline constexpr int kBreakExitCode = 255;
inline constexpr size_t kMaxLineLength = 126;

struct Console {
  Screen screen;
  ConsoleDevice device;
  std::string previousLine;  // the last line read, the template for Ctrl-D and Ctrl-F
  bool broken = false;       // a Ctrl-Break was acted on
  std::string lastLine;      // the last line written, for the system log of a run that stops
  std::string stopCause;     // what the log says of a stop in place of lastLine, when it knows more
};

// A console on `device` with a blank screen in the start-up attribute (blink cleared).
Console makeConsole(ConsoleDevice device, uint8_t startupAttribute = 7);

// Outcome::exit(255) once a Ctrl-Break was acted on, else proceed. Steps that follow a console
// operation with a file operation test this first.
Outcome breakOutcome(const Console& console);

void clearWindow(Console& console);
void setWindow(Console& console, int x1, int y1, int x2, int y2);
void moveCursor(Console& console, int x, int y);
void setForeground(Console& console, int color);
void setBackground(Console& console, int color);
void restoreNormalAttribute(Console& console);
void pause(Console& console, int milliseconds);

// A key byte without echo; 0 then the scan code for a key without a character. Returns 0 once the
// console is broken.
uint8_t readKey(Console& console);
// An echoed, edited line of at most 126 bytes of value 32 or more, without its line end.
std::string readLine(Console& console);
// The first byte of a line read by readLine; an empty line gives 13 and one more line is read and
// discarded.
uint8_t readLineChar(Console& console);

void writeText(Console& console, std::string_view text);
void writeLine(Console& console, std::string_view text);

// Shows the model now (before a stop, a pause or the end of the program).
void flushConsole(Console& console);

// The failed-operation stop of `operation` on `file`: writes "Runtime error NNN at OPERATION FILE."
// ("Runtime error 101 at write SKORV.RPT.") and returns its exit code.
Outcome failedOperation(Console& console, int error, std::string_view operation,
                        std::string_view file);
// The same for a failure; otherwise go on. A file this run made that its name no longer holds
// (dos::kNotOwnFile): "$$USER!.CTL is no longer the file this run wrote: nothing was replaced" and
// exit 74; a leftover another program has open (dos::kFileInUse): "$$USER!.CTL is open in another
// program (another run at work?): nothing was done" and exit 75.
Outcome stopOn(Console& console, const dos::FileFailure& failure);

}  // namespace skorv
