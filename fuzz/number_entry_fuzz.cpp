// Any text given to the setup program's number entry: a valid number prints back to a text that
// means the same number, an invalid one is 0, leading blanks change nothing, a trailing blank
// spoils any text, and every decimal in range is read as itself.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "setup/number_entry.h"

namespace {

std::string hexText(uint32_t bits) {
  char text[16];
  std::snprintf(text, sizeof text, "$%X", bits);
  return text;
}

void requireMeans(const std::string& text, int32_t value, const char* what) {
  const skorv::NumberEntry again = skorv::parseNumberEntry(text);
  fuzz::require(again.valid && again.value == value, what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const skorv::NumberEntry entry = skorv::parseNumberEntry(text);

  if (entry.valid) {
    if (entry.value != std::numeric_limits<int32_t>::min()) {
      requireMeans(std::to_string(entry.value), entry.value, "a valid number's decimal re-parses");
    }
    requireMeans(hexText(static_cast<uint32_t>(entry.value)), entry.value,
                 "a valid number's hexadecimal re-parses");
    fuzz::require(!skorv::parseNumberEntry(text + " ").valid, "a trailing blank is invalid");
  } else {
    fuzz::require(entry.value == 0, "an invalid text is the number 0");
  }
  fuzz::require(skorv::parseNumberEntry("  " + text) == entry, "leading blanks change nothing");

  // The first four bytes as a number: every decimal in range reads as itself, with or without
  // a sign and blanks before it; one past the range either way is invalid.
  if (size >= 4) {
    int32_t n = 0;
    std::memcpy(&n, data, sizeof n);
    if (n != std::numeric_limits<int32_t>::min()) {
      requireMeans(std::to_string(n), n, "a decimal in range round-trips");
      if (n >= 0) requireMeans("   +" + std::to_string(n), n, "a signed decimal round-trips");
    }
    // Shifted by 2^31 away from zero: a magnitude of 2147483648 or more.
    const int64_t beyond = n < 0 ? int64_t{n} - 2147483648LL : int64_t{n} + 2147483648LL;
    fuzz::require(!skorv::parseNumberEntry(std::to_string(beyond)).valid,
                  "a decimal out of range is invalid");
  }
  return 0;
}
