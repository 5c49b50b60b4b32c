// The configuration record both programs share: 39 bytes, little-endian numbers, no header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/dos/dos_file.h"

namespace skorv {

inline constexpr size_t kConfigRecordSize = 39;

struct ConfigRecord {
  uint8_t ratioKind = 'F';  // 'F' files, 'B' kilobytes (upper-cased by skorv), else no ratio test
  int32_t freeAllowance = 0;
  int16_t ratioLimit = 0;  // N of the ratio 1:N
  uint8_t autoDowngrade = 0;
  uint8_t createBulletin = 0;
  uint8_t bulletinLevel = 'z';
  uint8_t autoUpgrade = 0;
  uint8_t downgradeLevel = 'z';  // entered in setup; skorv lowers to bulletinLevel
  uint8_t reinstateLevel = 'z';
  uint8_t exemptLevel = 'z';
  std::array<uint8_t, 25> reserved{};
};

using ConfigBytes = std::array<uint8_t, kConfigRecordSize>;

ConfigRecord decodeConfig(std::span<const uint8_t, kConfigRecordSize> bytes);
ConfigBytes encodeConfig(const ConfigRecord& config);

// Reads the first record of an open configuration file. Shorter than 39 bytes: 100.
[[nodiscard]] dos::Error readConfig(dos::File& file, ConfigRecord& config);
// Writes one record.
[[nodiscard]] dos::Error writeConfig(dos::File& file, const ConfigRecord& config);

// A boolean byte: any nonzero byte is true.
constexpr bool isTrue(uint8_t flag) {
  return flag != 0;
}
// Upper-cases only 'a' to 'z'.
constexpr uint8_t upperCase(uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

}  // namespace skorv
