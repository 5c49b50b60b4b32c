// Text made in a buffer of its own, without allocating: what a signal handler or a program whose
// memory ran out can still write. What does not fit is cut off.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace skorv {

template <size_t kCapacity>
struct FixedText {
  char bytes[kCapacity];
  size_t length = 0;

  void add(std::string_view text) {
    const size_t room = kCapacity - length;
    const size_t taken = text.size() < room ? text.size() : room;
    std::memcpy(bytes + length, text.data(), taken);
    length += taken;
  }
  // A number in decimal, at least `width` digits, filled with zeros (or blanks with `blanks`).
  void addNumber(long long value, int width = 1, bool blanks = false) {
    char digits[24];
    size_t n = 0;
    const bool negative = value < 0;
    unsigned long long v = negative ? 0 - static_cast<unsigned long long>(value)
                                    : static_cast<unsigned long long>(value);
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (n < static_cast<size_t>(width) && n < sizeof digits) digits[n++] = blanks ? ' ' : '0';
    if (negative) add("-");
    while (n > 0) add(std::string_view(&digits[--n], 1));
  }
  std::string_view text() const { return {bytes, length}; }
};

}  // namespace skorv
