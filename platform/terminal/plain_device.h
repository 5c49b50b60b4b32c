// The console device without a controlling terminal (cron, setsid): console text goes to standard
// output as plain UTF-8 lines, keys are the bytes of standard input as they come.
#pragma once

#include <string>
#include <string_view>

#include "platform/screen/console_device.h"

namespace skorv {

// The plain device. Ctrl-C (SIGINT) still reads as Ctrl-Break; the end of input reads as -1.
ConsoleDevice openPlainDevice();
// Flushes standard output, puts back the Ctrl-C handler and frees the device.
void closePlainDevice(ConsoleDevice& device);

// Console bytes as the plain device writes them: line feed ends a line, carriage return, bell and
// backspace (which move the cursor or sound) are dropped, every other byte is its code page 437
// glyph in UTF-8.
std::string plainText(std::string_view bytes);

}  // namespace skorv
