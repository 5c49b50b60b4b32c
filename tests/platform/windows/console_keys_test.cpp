/*
 * Checks which DOS key bytes a Windows console key event produces. Each table row fills a
 * KEY_EVENT_RECORD, hands it to appendDosKey() with an empty vector and compares everything
 * appended, so an empty list means that the event must yield no key at all.
 */
#include "platform/terminal/windows/console_keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/table_cases.h"

namespace skorv {
namespace {

struct KeyCase : test_support::NamedCase {
  WORD virtualKey;
  WORD scanCode;
  wchar_t character;
  DWORD modifiers;
  std::vector<uint8_t> dos;
  // Rows that leave out the last two fields describe a single key press.
  WORD repeats = 1;
  BOOL down = TRUE;
};

constexpr DWORD kShift = SHIFT_PRESSED;
constexpr DWORD kCtrl = LEFT_CTRL_PRESSED;
constexpr DWORD kAlt = LEFT_ALT_PRESSED;

// Plain characters give one code page 437 byte, so U+00E9 becomes 130; extended keys give 0 and a
// second byte. Modifiers can change that byte, as Up's 72 becomes 141 with Ctrl. Left Alt with X
// gives 0 and its scan code 45, but right Alt together with Ctrl must still type the character,
// here 64.
const KeyCase kKeyCases[] = {
    {"Letter", 'A', 30, L'a', 0, {97}},
    {"Enter", VK_RETURN, 28, L'\r', 0, {13}},
    {"Escape", VK_ESCAPE, 1, 27, 0, {27}},
    {"CtrlLetter", 'C', 46, 3, kCtrl, {3}},
    {"CodePage437Letter", 0, 0, L'\u00e9', 0, {130}},
    {"OutsideCodePage437", 0, 0, L'\u20ac', 0, {}},
    {"Up", VK_UP, 72, 0, 0, {0, 72}},
    {"CtrlUp", VK_UP, 72, 0, kCtrl, {0, 141}},
    {"ShiftF1", VK_F1, 59, 0, kShift, {0, 84}},
    {"AltF10", VK_F10, 68, 0, kAlt, {0, 113}},
    {"F11", VK_F11, 87, 0, 0, {0, 133}},
    {"F12", VK_F12, 88, 0, 0, {0, 134}},
    {"Delete", VK_DELETE, 83, 0, 0, {0, 83}},
    {"ShiftTab", VK_TAB, 15, L'\t', kShift, {0, 15}},
    {"AltLetter", 'X', 45, L'x', kAlt, {0, 45}},
    {"AltGrTypesItsCharacter", 'Q', 16, L'@', kCtrl | RIGHT_ALT_PRESSED, {64}},
    {"ShiftAlone", VK_SHIFT, 42, 0, kShift, {}},
    {"Released", 'A', 30, L'a', 0, {}, 1, FALSE},
    {"HeldKeyRepeats", 'A', 30, L'a', 0, {97, 97, 97}, 3},
};

TABLE_TEST(ConsoleKeys, AreTheDosKeyBytes, kKeyCases) {
  const KeyCase& c = GetParam();
  KEY_EVENT_RECORD key{};
  key.bKeyDown = c.down;
  key.wRepeatCount = c.repeats;
  key.wVirtualKeyCode = c.virtualKey;
  key.wVirtualScanCode = c.scanCode;
  key.uChar.UnicodeChar = c.character;
  key.dwControlKeyState = c.modifiers;
  std::vector<uint8_t> keys;
  appendDosKey(key, keys);
  EXPECT_EQ(keys, c.dos);
}

}  // namespace
}  // namespace skorv
