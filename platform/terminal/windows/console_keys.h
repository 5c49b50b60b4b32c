// Windows console key events to DOS key bytes.
//
// A key with a character is its code page 437 byte (Ctrl-letters 1-26 as the console gives
// them); Shift-Tab and the keys without a character (function, cursor, editing and Alt-letter
// keys) are 0 and then their PC scan code, which is the scan code the console reports, changed by
// the modifiers held as the PC's keyboard BIOS changes it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace skorv {

// Appends the DOS key bytes of one console key event: nothing for a key released, a modifier
// alone or a character code page 437 lacks; a held key's repeats each once.
void appendDosKey(const KEY_EVENT_RECORD& key, std::vector<uint8_t>& keys);

}  // namespace skorv
