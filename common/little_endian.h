// Little-endian loads and stores of the stored records' counters, whatever the host's byte order.
#pragma once

#include <cstdint>
#include <span>

namespace skorv {

constexpr uint16_t loadUint16(std::span<const uint8_t, 2> b) {
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
constexpr int16_t loadInt16(std::span<const uint8_t, 2> b) {
  return static_cast<int16_t>(loadUint16(b));
}
constexpr int32_t loadInt32(std::span<const uint8_t, 4> b) {
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                              (static_cast<uint32_t>(b[2]) << 16) |
                              (static_cast<uint32_t>(b[3]) << 24));
}

constexpr void storeUint16(std::span<uint8_t, 2> b, uint16_t v) {
  b[0] = static_cast<uint8_t>(v);
  b[1] = static_cast<uint8_t>(v >> 8);
}
constexpr void storeInt16(std::span<uint8_t, 2> b, int16_t v) {
  storeUint16(b, static_cast<uint16_t>(v));
}
constexpr void storeInt32(std::span<uint8_t, 4> b, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(u >> (8 * i));
}

}  // namespace skorv
