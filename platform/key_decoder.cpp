#include "platform/key_decoder.h"

#include <array>
#include <optional>

#include "platform/cp437.h"

namespace skorv {
namespace {

constexpr uint8_t kEsc = 27;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kDelete = 127;
constexpr uint8_t kScanCtrlAt = 3;  // Ctrl-@ (the terminal's NUL) on the PC
constexpr uint8_t kScanShiftTab = 15;
constexpr uint8_t kScanAltO = 24;
constexpr size_t kLongestSequence = 32;  // a longer unfinished sequence is noise, dropped

// The scan codes of one key without a character, by the modifier held (0: no such key).
struct ExtendedKey {
  uint8_t plain = 0;
  uint8_t shift = 0;
  uint8_t ctrl = 0;
  uint8_t alt = 0;
};

enum KeyIndex : uint8_t {
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kKeyCount
};

constexpr std::array<ExtendedKey, kKeyCount> kExtendedKeys = {{
    {59, 84, 94, 104},
    {60, 85, 95, 105},
    {61, 86, 96, 106},
    {62, 87, 97, 107},
    {63, 88, 98, 108},
    {64, 89, 99, 109},
    {65, 90, 100, 110},
    {66, 91, 101, 111},
    {67, 92, 102, 112},
    {68, 93, 103, 113},
    {133, 135, 137, 139},
    {134, 136, 138, 140},
    // Shift on the grey cursor keys gives the plain key, as on the PC.
    {72, 72, 141, 152},
    {80, 80, 145, 160},
    {75, 75, 115, 155},
    {77, 77, 116, 157},
    {71, 71, 119, 151},
    {79, 79, 117, 159},
    {73, 73, 132, 153},
    {81, 81, 118, 161},
    {82, 82, 146, 162},
    {83, 83, 147, 163},
}};

// Alt with a letter: the PC scan code of the letter's key.
constexpr std::array<uint8_t, 26> kLetterScanCodes = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                      36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                      31, 20, 22, 47, 17, 45, 21, 44};

struct Step {
  size_t consumed = 0;  // 0 with needMore: wait for more bytes
  bool needMore = false;
};

void putExtended(std::vector<uint8_t>& keys, uint8_t scanCode) {
  if (scanCode == 0) return;  // a combination the PC has no code for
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

std::optional<KeyIndex> keyForNumber(int number) {
  switch (number) {
    case 1:
    case 7:
      return kHome;
    case 2:
      return kIns;
    case 3:
      return kDel;
    case 4:
    case 8:
      return kEnd;
    case 5:
      return kPgUp;
    case 6:
      return kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<KeyIndex>(kF1 + (number - 11));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<KeyIndex>(kF6 + (number - 17));
    case 23:
      return kF11;
    case 24:
      return kF12;
    default:
      return std::nullopt;
  }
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
  if (second == '[' && input.size() >= 3 && input[2] == '[') {  // Linux console F1-F5
    if (input.size() == 3) return final ? Step{3} : Step{0, true};
    const uint8_t c = input[3];
    if (c >= 'A' && c <= 'E')
      putExtended(keys, scanCodeFor(static_cast<KeyIndex>(kF1 + (c - 'A')), 1));
    return {c >= 0x40 && c <= 0x7E ? size_t{4} : size_t{3}};
  }
  if (second == '[' || second == 'O') {
    if (input.size() == 2 && second == 'O' && final) {  // Alt-O, not the start of a sequence
      putExtended(keys, kScanAltO);
      return {2};
    }
    const SequenceEnd end = scanSequence(input, 2);
    if (end.broken) return {end.finalIndex};
    if (!end.complete) {
      if (final || end.finalIndex >= kLongestSequence) return {end.finalIndex};
      return {0, true};
    }
    const auto parameters = input.subspan(2, end.parametersEnd - 2);
    const bool intermediates = end.parametersEnd != end.finalIndex;
    if (!intermediates) {
      if (second == '[') {
        putCsiKey(keys, parameters, input[end.finalIndex]);
      } else if (const auto key = keyForLetter(input[end.finalIndex])) {
        // SS3: F1-F4 and the cursor keys, a modifier (if any) as the last parameter
        const auto values = parseParameters(parameters);
        if (values)
          putExtended(keys, scanCodeFor(*key, (*values)[1] ? (*values)[1] : (*values)[0]));
      }
    }
    return {end.finalIndex + 1};
  }
  // Esc and one more byte: the Alt key held with it.
  if (second >= 'a' && second <= 'z')
    putExtended(keys, kLetterScanCodes[second - 'a']);
  else if (second >= 'A' && second <= 'Z')
    putExtended(keys, kLetterScanCodes[second - 'A']);
  else if (second >= '1' && second <= '9')
    putExtended(keys, static_cast<uint8_t>(120 + (second - '1')));
  else if (second == '0')
    putExtended(keys, 129);
  else if (second == '-')
    putExtended(keys, 130);
  else if (second == '=')
    putExtended(keys, 131);
  return {2};
}

Step decodeUtf8(std::span<const uint8_t> input, bool final, std::vector<uint8_t>& keys) {
  const uint8_t lead = input[0];
  size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4;
  else
    return {1};  // a stray continuation byte or a byte that never starts a character

  char32_t codePoint = lead & (0x7F >> length);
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
