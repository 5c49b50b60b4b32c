#include "platform/terminal/key_decoder.h"

#include <array>
#include <optional>

#include "platform/terminal/cp437.h"

namespace skorv {
namespace {

constexpr uint8_t kEsc = 27;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kDelete = 127;
constexpr uint8_t kScanCtrlAt = 3;  // Ctrl-@ (the terminal's NUL) on the PC
constexpr uint8_t kScanShiftTab = 15;
constexpr uint8_t kScanAltO = 24;
constexpr size_t kLongestSequence = 32;  // a longer unfinished sequence is noise, dropped

// The scan codes of one key without a character, by the modifier held.
struct ExtendedKey {
  uint8_t plain = 0;
  uint8_t shift = 0;
  uint8_t ctrl = 0;
  uint8_t alt = 0;
};

// clang-format off
enum KeyIndex : uint8_t {
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel,
  kKeyCount
};

constexpr std::array<ExtendedKey, kKeyCount> kExtendedKeys = {{
    {59, 84, 94, 104},    {60, 85, 95, 105},    {61, 86, 96, 106},    {62, 87, 97, 107},
    {63, 88, 98, 108},    {64, 89, 99, 109},    {65, 90, 100, 110},   {66, 91, 101, 111},
    {67, 92, 102, 112},   {68, 93, 103, 113},   {133, 135, 137, 139}, {134, 136, 138, 140},
    // Shift on the grey cursor keys gives the plain key, as on the PC.
    {72, 72, 141, 152},   {80, 80, 145, 160},   {75, 75, 115, 155},   {77, 77, 116, 157},
    {71, 71, 119, 151},   {79, 79, 117, 159},   {73, 73, 132, 153},   {81, 81, 118, 161},
    {82, 82, 146, 162},   {83, 83, 147, 163},
}};

// Alt with a letter: the PC scan code of the letter's key, a to z.
constexpr std::array<uint8_t, 26> kLetterScanCodes = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
// clang-format on

struct Step {
  size_t consumed = 0;  // 0 with needMore: wait for more bytes
  bool needMore = false;
};

void putExtended(std::vector<uint8_t>& keys, uint8_t scanCode) {
  keys.push_back(0);
  keys.push_back(scanCode);
}

// The scan code of `key` under an xterm modifier parameter (1 + shift 1, alt 2, ctrl 4, meta 8).
uint8_t scanCodeFor(KeyIndex key, int modifier) {
  const ExtendedKey& k = kExtendedKeys[key];
  const int bits = modifier > 1 ? modifier - 1 : 0;
  if (bits & (2 | 8)) return k.alt;
  if (bits & 4) return k.ctrl;
  if (bits & 1) return k.shift;
  return k.plain;
}

// The numeric parameters of a sequence ("1;5"), or nullopt when they are anything else.
std::optional<std::array<int, 2>> parseParameters(std::span<const uint8_t> text) {
  std::array<int, 2> values{};
  size_t index = 0;
  for (uint8_t c : text) {
    if (c == ';') {
      if (++index >= values.size()) return std::nullopt;
    } else if (c >= '0' && c <= '9') {
      if (values[index] < 10000) values[index] = values[index] * 10 + (c - '0');
    } else {
      return std::nullopt;
    }
  }
  return values;
}

std::optional<KeyIndex> keyForLetter(uint8_t final) {
  switch (final) {
    case 'A':
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    case 'H':
      return kHome;
    case 'F':
      return kEnd;
    case 'P':
      return kF1;
    case 'Q':
      return kF2;
    case 'R':
      return kF3;
    case 'S':
      return kF4;
    default:
      return std::nullopt;
  }
}

// The key of "Esc [ n ~" by n: VT220 and xterm numbers, rxvt's Home 7 and End 8.
std::optional<KeyIndex> keyForNumber(int number) {
  constexpr KeyIndex kNone = kKeyCount;
  // clang-format off
  constexpr std::array<KeyIndex, 25> kByNumber = {
      kNone, kHome, kIns, kDel, kEnd, kPgUp, kPgDn, kHome, kEnd, kNone,
      kNone, kF1, kF2, kF3, kF4, kF5, kNone, kF6, kF7, kF8, kF9, kF10, kNone, kF11, kF12};
  // clang-format on
  if (number < 0 || number >= static_cast<int>(kByNumber.size())) return std::nullopt;
  const KeyIndex key = kByNumber[static_cast<size_t>(number)];
  if (key == kNone) return std::nullopt;
  return key;
}

// The key of a whole CSI sequence: its parameter bytes and final byte.
void putCsiKey(std::vector<uint8_t>& keys, std::span<const uint8_t> parameters, uint8_t final) {
  const auto values = parseParameters(parameters);
  if (!values) return;
  const auto [first, modifier] = *values;
  if (final == '~') {
    if (const auto key = keyForNumber(first)) putExtended(keys, scanCodeFor(*key, modifier));
    return;
  }
  if (final == 'Z' && parameters.empty()) {
    putExtended(keys, kScanShiftTab);
    return;
  }
  if (first > 1) return;  // cursor and F1-F4 keys carry no number but 1
  if (const auto key = keyForLetter(final)) putExtended(keys, scanCodeFor(*key, modifier));
}

// Where a control sequence that begins at `start` ends: parameter bytes, intermediate bytes, one
// final byte.
struct SequenceEnd {
  size_t finalIndex = 0;     // the final byte; input.size() when it has not arrived yet
  bool complete = false;     // the final byte is there
  bool broken = false;       // a byte that cannot belong to a sequence stands at finalIndex
  size_t parametersEnd = 0;  // one past the last parameter byte
};

SequenceEnd scanSequence(std::span<const uint8_t> input, size_t start) {
  size_t i = start;
  while (i < input.size() && input[i] >= 0x30 && input[i] <= 0x3F) ++i;
  const size_t parametersEnd = i;
  while (i < input.size() && input[i] >= 0x20 && input[i] <= 0x2F) ++i;
  if (i == input.size()) return {i, false, false, parametersEnd};
  const uint8_t c = input[i];
  const bool isFinal = c >= 0x40 && c <= 0x7E;
  return {i, isFinal, !isFinal, parametersEnd};
}

// SS3 ("Esc O"): F1-F4 and the cursor keys, with a modifier (if any) as the last parameter.
void putSs3Key(std::vector<uint8_t>& keys, std::span<const uint8_t> parameters, uint8_t final) {
  const auto key = keyForLetter(final);
  const auto values = parseParameters(parameters);
  if (!key || !values) return;
  const auto [first, second] = *values;
  putExtended(keys, scanCodeFor(*key, second ? second : first));
}

// The scan code of Alt held with a character key, or nullopt when the PC has none.
std::optional<uint8_t> altScanCode(uint8_t c) {
  if (c >= 'a' && c <= 'z') return kLetterScanCodes[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kLetterScanCodes[c - 'A'];
  if (c >= '1' && c <= '9') return static_cast<uint8_t>(120 + (c - '1'));
  if (c == '0') return 129;
  if (c == '-') return 130;
  if (c == '=') return 131;
  return std::nullopt;
}

// "Esc [" or "Esc O", then parameters and a final byte.
Step decodeSequence(std::span<const uint8_t> input, bool final, std::vector<uint8_t>& keys) {
  const SequenceEnd end = scanSequence(input, 2);
  if (end.broken) return {end.finalIndex};
  if (!end.complete) {
    if (final || end.finalIndex >= kLongestSequence) return {end.finalIndex};
    return {0, true};
  }
  const bool intermediates = end.parametersEnd != end.finalIndex;
  if (!intermediates) {
    const auto parameters = input.subspan(2, end.parametersEnd - 2);
    const uint8_t finalByte = input[end.finalIndex];
    if (input[1] == '[') {
      putCsiKey(keys, parameters, finalByte);
    } else {
      putSs3Key(keys, parameters, finalByte);
    }
  }
  return {end.finalIndex + 1};
}

// "Esc [ [" and a letter: F1-F5 of the Linux console.
Step decodeLinuxFunctionKey(std::span<const uint8_t> input, bool final,
                            std::vector<uint8_t>& keys) {
  if (input.size() == 3) return final ? Step{3} : Step{0, true};
  const uint8_t c = input[3];
  if (c >= 'A' && c <= 'E') putExtended(keys, kExtendedKeys[kF1 + (c - 'A')].plain);
  return {c >= 0x40 && c <= 0x7E ? size_t{4} : size_t{3}};
}

Step decodeEscape(std::span<const uint8_t> input, bool final, std::vector<uint8_t>& keys) {
  if (input.size() == 1) {
    if (!final) return {0, true};
    keys.push_back(kEsc);
    return {1};
  }
  const uint8_t second = input[1];
  if (second == kEsc) {  // Esc typed twice: the first is a key of its own
    keys.push_back(kEsc);
    return {1};
  }
  if (second == '[' && input.size() >= 3 && input[2] == '[') {
    return decodeLinuxFunctionKey(input, final, keys);
  }
  if (second == 'O' && input.size() == 2 && final) {  // Alt-O, not the start of a sequence
    putExtended(keys, kScanAltO);
    return {2};
  }
  if (second == '[' || second == 'O') return decodeSequence(input, final, keys);
  if (const auto scanCode = altScanCode(second)) putExtended(keys, *scanCode);
  return {2};  // Esc and one more byte: the Alt key held with it
}

// The length of the UTF-8 sequence that `lead` starts; 0 for a byte that starts none.
size_t utf8Length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

Step decodeUtf8(std::span<const uint8_t> input, bool final, std::vector<uint8_t>& keys) {
  const size_t length = utf8Length(input[0]);
  if (length == 0) return {1};  // a stray continuation byte or one that never starts a character
  char32_t codePoint = input[0] & (0x7Fu >> length);
  for (size_t k = 1; k < length; ++k) {
    if (k >= input.size()) return final ? Step{k} : Step{0, true};
    if ((input[k] & 0xC0) != 0x80) return {k};
    codePoint = (codePoint << 6) | (input[k] & 0x3Fu);
  }
  const bool minimal = (length == 2) || (length == 3 && codePoint >= 0x800) ||
                       (length == 4 && codePoint >= 0x10000 && codePoint <= 0x10FFFF);
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  if (minimal && !surrogate) {
    if (const auto byte = cp437FromCodePoint(codePoint)) keys.push_back(*byte);
  }
  return {length};
}

Step decodeOne(std::span<const uint8_t> input, bool final, std::vector<uint8_t>& keys) {
  const uint8_t b = input[0];
  if (b == kEsc) return decodeEscape(input, final, keys);
  if (b >= 0x80) return decodeUtf8(input, final, keys);
  if (b == 0) {
    putExtended(keys, kScanCtrlAt);
  } else {
    keys.push_back(b == kDelete ? kBackspace : b);
  }
  return {1};
}

}  // namespace

std::optional<uint8_t> modifiedScanCode(uint8_t plainScanCode, KeyModifiers held) {
  for (const ExtendedKey& key : kExtendedKeys) {
    if (key.plain != plainScanCode) continue;
    if (held.alt) return key.alt;
    if (held.ctrl) return key.ctrl;
    if (held.shift) return key.shift;
    return key.plain;
  }
  return std::nullopt;
}

KeyDecoding decodeKeys(std::span<const uint8_t> input, bool final) {
  KeyDecoding result;
  while (result.consumed < input.size()) {
    const Step step = decodeOne(input.subspan(result.consumed), final, result.keys);
    if (step.needMore) {
      result.needMore = true;
      break;
    }
    result.consumed += step.consumed;
  }
  return result;
}

}  // namespace skorv
