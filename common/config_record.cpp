#include "common/config_record.h"

#include <algorithm>

#include "common/little_endian.h"

namespace skorv {

ConfigRecord decodeConfig(std::span<const uint8_t, kConfigRecordSize> bytes) {
  ConfigRecord config;
  config.ratioKind = bytes[0];
  config.freeAllowance = loadInt32(bytes.subspan<1, 4>());
  config.ratioLimit = loadInt16(bytes.subspan<5, 2>());
  config.autoDowngrade = bytes[7];
  config.createBulletin = bytes[8];
  config.bulletinLevel = bytes[9];
  config.autoUpgrade = bytes[10];
  config.downgradeLevel = bytes[11];
  config.reinstateLevel = bytes[12];
  config.exemptLevel = bytes[13];
  std::copy_n(bytes.begin() + 14, config.reserved.size(), config.reserved.begin());
  return config;
}

ConfigBytes encodeConfig(const ConfigRecord& config) {
  ConfigBytes bytes{};
  std::span<uint8_t, kConfigRecordSize> out(bytes);
  out[0] = config.ratioKind;
  storeInt32(out.subspan<1, 4>(), config.freeAllowance);
  storeInt16(out.subspan<5, 2>(), config.ratioLimit);
  out[7] = config.autoDowngrade;
  out[8] = config.createBulletin;
  out[9] = config.bulletinLevel;
  out[10] = config.autoUpgrade;
  out[11] = config.downgradeLevel;
  out[12] = config.reinstateLevel;
  out[13] = config.exemptLevel;
  std::copy(config.reserved.begin(), config.reserved.end(), bytes.begin() + 14);
  return bytes;
}

dos::Error readConfig(dos::File& file, ConfigRecord& config) {
  ConfigBytes bytes;
  if (dos::Error e = dos::readExact(file, bytes); e != dos::kOk) return e;
  config = decodeConfig(bytes);
  return dos::kOk;
}

dos::Error writeConfig(dos::File& file, const ConfigRecord& config) {
  ConfigBytes bytes = encodeConfig(config);
  return dos::write(file, std::span<const uint8_t>(bytes));
}

}  // namespace skorv
