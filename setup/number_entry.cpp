/*
 * Parses a typed line from left to right: blanks, a sign, then a '$' that chooses hexadecimal over
 * decimal digits. Both digit readers return unsigned bits or nothing, and the sign is applied
 * last.
 */
#include "setup/number_entry.h"

#include <algorithm>
#include <optional>

namespace skorv {
namespace {

constexpr uint32_t kMaxDecimalMagnitude = 2147483647;
constexpr int kMaxSignificantHexDigits = 8;

std::optional<uint32_t> hexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
  return std::nullopt;
}

// The magnitude of one or more decimal digits, at most 2147483647.
std::optional<uint32_t> decimalMagnitude(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  uint32_t magnitude = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<uint32_t>(c - '0');
    // Tests before multiplying, so the sum cannot overflow: after 214748364 a 7 is accepted,
    // giving 2147483647, while an 8 lowers the bound to 214748363 and is refused.
    if (magnitude > (kMaxDecimalMagnitude - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  return magnitude;
}

// The 32-bit pattern of one or more hexadecimal digits, at most eight of them significant.
std::optional<uint32_t> hexPattern(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  uint32_t pattern = 0;
  int significant = 0;
  for (char c : digits) {
    const std::optional<uint32_t> digit = hexDigit(c);
    if (!digit) return std::nullopt;
    // Zeros count only after the first nonzero digit; the limit of eight keeps the shift below
    // from pushing set bits out.
    if (significant > 0 || *digit != 0) ++significant;
    if (significant > kMaxSignificantHexDigits) return std::nullopt;
    pattern = (pattern << 4) | *digit;
  }
  return pattern;
}

}  // namespace

NumberEntry parseNumberEntry(std::string_view text) {
  // For an empty or all-blank text the search gives npos, which min cuts to the size; the empty
  // rest is then refused as having no digits.
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const bool hex = !text.empty() && text.front() == '$';
  if (hex) text.remove_prefix(1);
  const std::optional<uint32_t> bits = hex ? hexPattern(text) : decimalMagnitude(text);
  if (!bits) return {};
  // Negating as unsigned wraps instead of overflowing: "-$FFFFFFFF" gives 1.
  const uint32_t value = negative ? 0u - *bits : *bits;
  return {static_cast<int32_t>(value), true};
}

NumberEntry readNumberEntry(Console& console) {
  return parseNumberEntry(readLine(console));
}

}  // namespace skorv
