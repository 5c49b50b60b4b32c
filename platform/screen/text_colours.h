// The sixteen colours of the colour text screen, which the title's palette shares, by number, and
// the blink bit: a foreground of a colour plus kBlink blinks (kLightRed + kBlink is 140), and in
// an attribute byte it is bit 7.
#pragma once

#include <cstdint>

namespace skorv {

inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kBrown = 6;
inline constexpr int kLightGrey = 7;
inline constexpr int kDarkGrey = 8;
inline constexpr int kLightBlue = 9;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;

inline constexpr uint8_t kBlink = 0x80;

// The text screen numbers its colours with blue in bit 0 and red in bit 2, ANSI (SGR 30-37 and
// 40-47) with red in bit 0 and blue in bit 2: the one swap turns either number into the other.
// Bit 3, the bright half, stays.
constexpr int swapRedAndBlue(int colour) {
  return (colour & ~5) | ((colour & 1) << 2) | ((colour & 4) >> 2);
}
static_assert(swapRedAndBlue(kBlue) == 4 && swapRedAndBlue(kBrown) == 3 &&
              swapRedAndBlue(kLightRed) == 9 && swapRedAndBlue(kWhite) == kWhite);

}  // namespace skorv
