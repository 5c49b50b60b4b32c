#include "common/user_record.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "common/little_endian.h"

namespace skorv {
namespace {

// The record's members lie in the stored order at the stored offsets, with no padding, so a
// record is its stored bytes copied whole; only the counters are then read in little-endian
// order, whatever the host's.
static_assert(std::is_standard_layout_v<UserRecord> && std::is_trivially_copyable_v<UserRecord>);
static_assert(sizeof(UserRecord) == kUserRecordSize);
static_assert(offsetof(UserRecord, statusByte) == 0 && offsetof(UserRecord, userName) == 1 &&
              offsetof(UserRecord, carried32) == 32 && offsetof(UserRecord, carried41) == 41 &&
              offsetof(UserRecord, lastLogonDate) == 47 &&
              offsetof(UserRecord, lastLogonTime) == 56 && offsetof(UserRecord, carried62) == 62 &&
              offsetof(UserRecord, carried66) == 66 && offsetof(UserRecord, carried70) == 70 &&
              offsetof(UserRecord, carried71) == 71 && offsetof(UserRecord, carried102) == 102 &&
              offsetof(UserRecord, carried112) == 112 && offsetof(UserRecord, carried113) == 113 &&
              offsetof(UserRecord, carried129) == 129 && offsetof(UserRecord, accessLevel) == 134 &&
              offsetof(UserRecord, carried135) == 135 && offsetof(UserRecord, kbUploaded) == 142 &&
              offsetof(UserRecord, filesUploaded) == 144 &&
              offsetof(UserRecord, kbDownloaded) == 146 &&
              offsetof(UserRecord, filesDownloaded) == 148 &&
              offsetof(UserRecord, carried150) == 150);

constexpr size_t kAccessLevelOffset = offsetof(UserRecord, accessLevel);

template <size_t Offset>
std::span<const uint8_t, 2> counterBytes(StoredUser bytes) {
  return bytes.subspan<Offset, 2>();
}
template <size_t Offset>
std::span<uint8_t, 2> counterBytes(std::span<uint8_t, kUserRecordSize> bytes) {
  return bytes.subspan<Offset, 2>();
}

// On a little-endian host the counters' stored bytes are already their values.
constexpr bool kStoredOrder = std::endian::native == std::endian::little;

// Decodes into an existing record, so that the record loop reuses one without a copy.
void decodeInto(StoredUser bytes, UserRecord& u) {
  std::memcpy(&u, bytes.data(), kUserRecordSize);
  if constexpr (kStoredOrder) return;
  u.kbUploaded = loadInt16(counterBytes<offsetof(UserRecord, kbUploaded)>(bytes));
  u.filesUploaded = loadInt16(counterBytes<offsetof(UserRecord, filesUploaded)>(bytes));
  u.kbDownloaded = loadUint16(counterBytes<offsetof(UserRecord, kbDownloaded)>(bytes));
  u.filesDownloaded = loadInt16(counterBytes<offsetof(UserRecord, filesDownloaded)>(bytes));
}

}  // namespace

UserRecord decodeUser(StoredUser bytes) {
  UserRecord u;
  decodeInto(bytes, u);
  return u;
}

void encodeUser(const UserRecord& u, std::span<uint8_t, kUserRecordSize> bytes) {
  std::memcpy(bytes.data(), &u, kUserRecordSize);
  if constexpr (kStoredOrder) return;
  storeInt16(counterBytes<offsetof(UserRecord, kbUploaded)>(bytes), u.kbUploaded);
  storeInt16(counterBytes<offsetof(UserRecord, filesUploaded)>(bytes), u.filesUploaded);
  storeUint16(counterBytes<offsetof(UserRecord, kbDownloaded)>(bytes), u.kbDownloaded);
  storeInt16(counterBytes<offsetof(UserRecord, filesDownloaded)>(bytes), u.filesDownloaded);
}

RatioFields ratioFieldsOf(const UserRecord& u) {
  return {.statusByte = u.statusByte,
          .accessLevel = u.accessLevel,
          .kbUploaded = u.kbUploaded,
          .filesUploaded = u.filesUploaded,
          .kbDownloaded = u.kbDownloaded,
          .filesDownloaded = u.filesDownloaded};
}

RatioFields ratioFieldsOf(StoredUser bytes) {
  return {.statusByte = bytes[offsetof(UserRecord, statusByte)],
          .accessLevel = bytes[kAccessLevelOffset],
          .kbUploaded = loadInt16(counterBytes<offsetof(UserRecord, kbUploaded)>(bytes)),
          .filesUploaded = loadInt16(counterBytes<offsetof(UserRecord, filesUploaded)>(bytes)),
          .kbDownloaded = loadUint16(counterBytes<offsetof(UserRecord, kbDownloaded)>(bytes)),
          .filesDownloaded = loadInt16(counterBytes<offsetof(UserRecord, filesDownloaded)>(bytes))};
}

dos::Error readStoredUser(dos::File& file, std::span<const uint8_t>& bytes) {
  return dos::readInPlace(file, kUserRecordSize, bytes);
}

dos::Error readUser(dos::File& file, UserRecord& user) {
  std::span<const uint8_t> bytes;
  if (dos::Error e = readStoredUser(file, bytes); e != dos::kOk) return e;
  decodeInto(bytes.first<kUserRecordSize>(), user);
  return dos::kOk;
}

dos::Error writeStoredUser(dos::File& file, StoredUser bytes, uint8_t level) {
  if (const std::span<uint8_t> space = dos::writeSpace(file, kUserRecordSize); !space.empty()) {
    std::memcpy(space.data(), bytes.data(), kUserRecordSize);
    space[kAccessLevelOffset] = level;
    return dos::kOk;
  }
  // The record would fill the buffer or reach past it: written through a copy.
  UserBytes copy;
  std::memcpy(copy.data(), bytes.data(), kUserRecordSize);
  copy[kAccessLevelOffset] = level;
  return dos::write(file, std::span<const uint8_t>(copy));
}

dos::Error writeUser(dos::File& file, const UserRecord& user) {
  UserBytes bytes;
  encodeUser(user, bytes);
  return writeStoredUser(file, bytes, user.accessLevel);
}

}  // namespace skorv
