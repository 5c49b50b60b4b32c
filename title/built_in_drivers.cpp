/*
 * Holds each driver record as a constant 12-byte array and exposes it as a span, which carries the
 * length along with the bytes.
 */
#include "title/built_in_drivers.h"

#include <array>

namespace skorv::title {
namespace {

using Record = std::array<uint8_t, 12>;

constexpr Record kAtt = {'D', 'R', 'V', 'R', 'A', 'T', 'T', 0, 0, 0, 0, 0};
constexpr Record kCga = {'D', 'R', 'V', 'R', 'C', 'G', 'A', 0, 0, 0, 0, 0};
constexpr Record kEgaVga = {'D', 'R', 'V', 'R', 'E', 'G', 'A', 'V', 'G', 'A', 0, 0};
constexpr Record kHerc = {'D', 'R', 'V', 'R', 'H', 'E', 'R', 'C', 0, 0, 0, 0};

}  // namespace

// The header's extern declarations give these const objects external linkage; without them they
// would be local to this file.
const std::span<const uint8_t> kAttDriver{kAtt};
const std::span<const uint8_t> kCgaDriver{kCga};
const std::span<const uint8_t> kEgaVgaDriver{kEgaVga};
const std::span<const uint8_t> kHercDriver{kHerc};

}  // namespace skorv::title
