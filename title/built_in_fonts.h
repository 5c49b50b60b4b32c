// The four stroked fonts carried in the program, in the graphics facility's font format. The
// build makes them from the Hershey fonts (tools/hershey_font_converter.cpp).
#pragma once

#include <cstdint>
#include <span>

namespace skorv::title {

extern const std::span<const uint8_t> kGothicFont;     // "GOTH", Gothic English
extern const std::span<const uint8_t> kSmallFont;      // "LITT", Roman Simplex
extern const std::span<const uint8_t> kSansSerifFont;  // "SANS", Futura Light
extern const std::span<const uint8_t> kTriplexFont;    // "TRIP", Roman Triplex

}  // namespace skorv::title
