// The host's user record: 176 bytes, little-endian counters. Every byte the system does not
// interpret is carried through unchanged; only accessLevel is ever changed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/dos/dos_file.h"

namespace skorv {

inline constexpr size_t kUserRecordSize = 176;

struct UserRecord {
  uint8_t statusByte = 0;                  // 0: nonzero takes the record out of evaluation
  std::array<uint8_t, 31> userName{};      // 1
  std::array<uint8_t, 9> carried32{};      // 32
  std::array<uint8_t, 6> carried41{};      // 41
  std::array<uint8_t, 9> lastLogonDate{};  // 47
  std::array<uint8_t, 6> lastLogonTime{};  // 56
  std::array<uint8_t, 4> carried62{};      // 62
  std::array<uint8_t, 4> carried66{};      // 66, a 32-bit value of the host's
  uint8_t carried70 = 0;                   // 70
  std::array<uint8_t, 31> carried71{};     // 71
  std::array<uint8_t, 10> carried102{};    // 102
  uint8_t carried112 = 0;                  // 112
  std::array<uint8_t, 16> carried113{};    // 113
  std::array<uint8_t, 5> carried129{};     // 129
  uint8_t accessLevel = 0;                 // 134; 0 means no level
  std::array<uint8_t, 7> carried135{};     // 135
  int16_t kbUploaded = 0;                  // 142
  int16_t filesUploaded = 0;               // 144
  uint16_t kbDownloaded = 0;               // 146, unsigned
  int16_t filesDownloaded = 0;             // 148
  std::array<uint8_t, 26> carried150{};    // 150
};

using UserBytes = std::array<uint8_t, kUserRecordSize>;
using StoredUser = std::span<const uint8_t, kUserRecordSize>;

// What the ratio decision reads of a record: the status byte, the level and the counters.
struct RatioFields {
  uint8_t statusByte = 0;
  uint8_t accessLevel = 0;
  int16_t kbUploaded = 0;
  int16_t filesUploaded = 0;
  uint16_t kbDownloaded = 0;
  int16_t filesDownloaded = 0;
};

UserRecord decodeUser(StoredUser bytes);
void encodeUser(const UserRecord& user, std::span<uint8_t, kUserRecordSize> out);

RatioFields ratioFieldsOf(const UserRecord& user);
RatioFields ratioFieldsOf(StoredUser bytes);

// The text fields the reports and bulletins print, read in place from the stored bytes.
using StoredName = std::span<const uint8_t, std::tuple_size_v<decltype(UserRecord::userName)>>;
inline StoredName storedName(StoredUser bytes) {
  return bytes
      .subspan<offsetof(UserRecord, userName), std::tuple_size_v<decltype(UserRecord::userName)>>();
}
inline std::span<const uint8_t, 9> storedLogonDate(StoredUser bytes) {
  return bytes.subspan<offsetof(UserRecord, lastLogonDate),
                       std::tuple_size_v<decltype(UserRecord::lastLogonDate)>>();
}
inline std::span<const uint8_t, 6> storedLogonTime(StoredUser bytes) {
  return bytes.subspan<offsetof(UserRecord, lastLogonTime),
                       std::tuple_size_v<decltype(UserRecord::lastLogonTime)>>();
}

// The next record's stored bytes, kUserRecordSize of them where the file's read buffer holds
// them: valid until the next operation on that file. Less than a whole record left: 100.
[[nodiscard]] dos::Error readStoredUser(dos::File& file, std::span<const uint8_t>& bytes);
// Reads the next record. Less than a whole record left: 100.
[[nodiscard]] dos::Error readUser(dos::File& file, UserRecord& user);

// Appends a record's stored bytes with its access level (offset 134) set to `level`, every other
// byte as it is.
[[nodiscard]] dos::Error writeStoredUser(dos::File& file, StoredUser bytes, uint8_t level);
// Appends one record.
[[nodiscard]] dos::Error writeUser(dos::File& file, const UserRecord& user);
// True when the read position is at or beyond the file's size.
inline bool endOfUsers(const dos::File& file) {
  return dos::atEnd(file);
}

}  // namespace skorv
