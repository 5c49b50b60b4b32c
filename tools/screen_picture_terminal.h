// Bytes sent to a caller's terminal as the terminal shows them: interpreted by a terminal
// emulator (libvterm) of 80x25 whose character set is code page 437, and its cells taken back
// into the screen model so that they can be pictured.
#pragma once

#include <string_view>

#include "platform/screen/console_device.h"

namespace skorv {

// The screen of a cleared terminal after `bytes`: bytes 0x80-0xFF are code page 437 glyphs, the
// others ASCII characters and controls. Each cell becomes its code page 437 byte and a text
// attribute: the foreground and background of SGR 30-37, 40-47, 90-97 and 100-107 (a bright
// background as its dark colour, the attribute having three bits for it), bold making the
// foreground bright, blink as bit 7; a colour never set, or one beyond the 16, is light grey on
// black. The cursor is where the bytes left it.
Screen terminalScreen(std::string_view bytes);

}  // namespace skorv
