// Terminal input bytes to DOS key bytes.
//
// A key with a character is its code page 437 byte (Enter 13, Backspace 8, Tab 9, Ctrl-letters
// 1-26, UTF-8 text mapped back to code page 437). A key without one (function, cursor and Alt
// keys) is two bytes: 0, then its PC scan code. Escape sequences of xterm, VT terminals and the
// Linux console are understood; a sequence that means no key is dropped whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace skorv {

struct KeyDecoding {
  std::vector<uint8_t> keys;  // DOS key bytes, in the order typed
  size_t consumed = 0;        // input bytes used up (decoded or dropped)
  bool needMore = false;      // the bytes from `consumed` on begin a sequence not yet complete
};

// Decodes as many whole keys as `input` holds. Without `final`, an incomplete sequence at the end
// is left unconsumed with needMore set, so the caller can wait briefly for the rest; with `final`
// (nothing more arrived in time) it is resolved: a lone Esc is 27, Esc O is Alt-O, anything
// else is dropped.
KeyDecoding decodeKeys(std::span<const uint8_t> input, bool final);

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};
// The PC scan code of a function, cursor or editing key (F1-F12, the arrows, Home, End, PgUp,
// PgDn, Ins, Del, by their plain scan code) with the modifiers held (Alt over Ctrl over Shift);
// nullopt for any other scan code.
std::optional<uint8_t> modifiedScanCode(uint8_t plainScanCode, KeyModifiers held);

}  // namespace skorv
