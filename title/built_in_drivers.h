// The four display driver records carried in the program, in the graphics facility's record
// format ("DRVR" and the name padded to 8 bytes).
#pragma once

#include <cstdint>
#include <span>

namespace skorv::title {

extern const std::span<const uint8_t> kAttDriver;     // "ATT": AT&T 400-line displays
extern const std::span<const uint8_t> kCgaDriver;     // "CGA": CGA and MCGA displays
extern const std::span<const uint8_t> kEgaVgaDriver;  // "EGAVGA": EGA and VGA displays
extern const std::span<const uint8_t> kHercDriver;    // "HERC": Hercules monochrome displays

}  // namespace skorv::title
