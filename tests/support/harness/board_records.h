// The bytes of the files a board holds, built field by field at their offsets, independently of
// the programs' own record code: SKORV.CFG (39 bytes) and USER.CTL records (176 bytes).
#pragma once

#include <cstdint>
#include <string>

namespace e2e {

inline constexpr size_t kConfigSize = 39;
inline constexpr size_t kUserSize = 176;

struct ConfigFields {
  char ratioKind = 'F';
  int32_t freeAllowance = 0;
  int16_t ratioLimit = 3;
  uint8_t autoDowngrade = 0;
  uint8_t createBulletin = 0;
  char bulletinLevel = 'z';
  uint8_t autoUpgrade = 0;
  char downgradeLevel = 'z';
  char reinstateLevel = 'z';
  char exemptLevel = 'z';
  uint8_t reservedFill = 0;  // every one of the 25 reserved bytes
};

struct UserFields {
  uint8_t statusByte = 0;
  std::string userName{};       // up to 31 bytes, the rest NUL
  std::string lastLogonDate{};  // up to 9 bytes, the rest NUL
  std::string lastLogonTime{};  // up to 6 bytes, the rest NUL
  char accessLevel = 'm';
  int16_t kbUploaded = 0;
  int16_t filesUploaded = 0;
  uint16_t kbDownloaded = 0;
  int16_t filesDownloaded = 0;
  // The fields the system carries unchanged hold this byte plus their offset, so that a record
  // written back shows where a byte moved.
  uint8_t carriedSeed = 0x40;
};

std::string configBytes(const ConfigFields& fields);
std::string userBytes(const UserFields& fields);

}  // namespace e2e
