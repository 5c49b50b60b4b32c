// The stored 16-bit counters in plain decimal, as the reports and bulletins print them: a minus
// sign before a negative value, no leading zeros. Written two digits at a time from a table, since
// a run prints millions of them.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace skorv {

// The largest number of characters putDecimal writes ("-32768").
inline constexpr size_t kLongestDecimal = 6;

namespace decimal_detail {

// "00" to "99" in order: the two digits of n start at 2 * n.
inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (size_t n = 0; n < 100; ++n) {
    pairs[2 * n] = static_cast<char>('0' + n / 10);
    pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();

inline char* putPair(char* out, uint32_t n) {
  std::memcpy(out, &kDigitPairs[2 * n], 2);
  return out + 2;
}

// The digits of a value below 100000, which holds every 16-bit magnitude.
inline char* putMagnitude(char* out, uint32_t value) {
  if (value < 10) {
    *out = static_cast<char>('0' + value);
    return out + 1;
  }
  if (value < 100) return putPair(out, value);
  if (value < 1000) {
    *out = static_cast<char>('0' + value / 100);
    return putPair(out + 1, value % 100);
  }
  if (value < 10000) return putPair(putPair(out, value / 100), value % 100);
  *out = static_cast<char>('0' + value / 10000);
  return putPair(putPair(out + 1, value / 100 % 100), value % 100);
}

}  // namespace decimal_detail

// Writes the counter at `out`; returns the end of what it wrote, at most kLongestDecimal bytes.
inline char* putDecimal(char* out, uint16_t value) {
  return decimal_detail::putMagnitude(out, value);
}

inline char* putDecimal(char* out, int16_t value) {
  if (value >= 0) return decimal_detail::putMagnitude(out, static_cast<uint32_t>(value));
  *out = '-';
  return decimal_detail::putMagnitude(out + 1, static_cast<uint32_t>(-int32_t{value}));
}

}  // namespace skorv
