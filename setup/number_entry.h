// The number syntax of the option editors and the number entry that reads it.
//
// A valid text is: any number of leading blanks (32 only), an optional '+' or '-', then either one
// or more decimal digits of magnitude at most 2147483647, or '$' and hexadecimal digits giving
// a 32-bit pattern, taken as a signed number; nothing may follow the last digit. Leading zeros are
// not significant: "$000000001" is 1, while "$123456789" (nine significant digits) is invalid.
// A '-' negates the result, modulo 2^32 ("-$80000000" is -2147483648).
#pragma once

#include <cstdint>
#include <string_view>

#include "common/console.h"

namespace skorv {

struct NumberEntry {
  int32_t value = 0;  // 0 when the text is invalid
  bool valid = false;
  friend bool operator==(const NumberEntry&, const NumberEntry&) = default;
};

// The number a text stands for; {0, false} when it breaks the syntax.
NumberEntry parseNumberEntry(std::string_view text);

// Reads one line with readLine and parses it. After a Ctrl-Break the line is empty, so invalid.
NumberEntry readNumberEntry(Console& console);

}  // namespace skorv
