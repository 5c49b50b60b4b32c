#include "platform/terminal/windows/console_keys.h"

#include <algorithm>
#include <optional>

#include "platform/terminal/cp437.h"
#include "platform/terminal/key_decoder.h"

namespace skorv {
namespace {

constexpr uint8_t kScanShiftTab = 15;
// The console reports F11 and F12 by their keyboard scan codes; the PC BIOS gives them these.
constexpr uint8_t kScanF11 = 133;
constexpr uint8_t kScanF12 = 134;

KeyModifiers modifiersOf(DWORD state) {
  return {.shift = (state & SHIFT_PRESSED) != 0,
          .ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0,
          .alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0};
}

// The DOS bytes of one press, or nothing.
std::optional<std::vector<uint8_t>> dosBytes(const KEY_EVENT_RECORD& key) {
  const KeyModifiers held = modifiersOf(key.dwControlKeyState);
  // Alt with Ctrl is AltGr on many keyboards: it types characters.
  const bool altAlone = held.alt && !held.ctrl;
  const wchar_t character = key.uChar.UnicodeChar;
  const WORD virtualKey = key.wVirtualKeyCode;
  if (virtualKey == VK_TAB && held.shift) return std::vector<uint8_t>{0, kScanShiftTab};
  if (character != 0 && !altAlone) {
    // Enter, Esc, Backspace and the Ctrl-letters are their control bytes.
    if (character < 0x20 || character == 0x7F) {
      return std::vector<uint8_t>{static_cast<uint8_t>(character)};
    }
    if (const std::optional<uint8_t> byte = cp437FromCodePoint(static_cast<char32_t>(character))) {
      return std::vector<uint8_t>{*byte};
    }
    return std::nullopt;
  }
  if (altAlone && virtualKey >= 'A' && virtualKey <= 'Z') {
    return std::vector<uint8_t>{0, static_cast<uint8_t>(key.wVirtualScanCode)};
  }
  uint8_t scan = static_cast<uint8_t>(key.wVirtualScanCode);
  if (virtualKey == VK_F11) scan = kScanF11;
  if (virtualKey == VK_F12) scan = kScanF12;
  if (const std::optional<uint8_t> code = modifiedScanCode(scan, held)) {
    return std::vector<uint8_t>{0, *code};
  }
  return std::nullopt;
}

}  // namespace

void appendDosKey(const KEY_EVENT_RECORD& key, std::vector<uint8_t>& keys) {
  if (!key.bKeyDown) return;
  const std::optional<std::vector<uint8_t>> bytes = dosBytes(key);
  if (!bytes) return;
  for (WORD repeat = 0; repeat < std::max<WORD>(key.wRepeatCount, 1); ++repeat) {
    keys.insert(keys.end(), bytes->begin(), bytes->end());
  }
}

}  // namespace skorv
