#include "common/user_record.h"

#include <cstring>

#include "common/little_endian.h"

namespace skorv {
namespace {

// Reads the stored fields front to back.
struct Reader {
  const uint8_t* p;

  template <size_t N>
  void field(std::array<uint8_t, N>& f) {
    std::memcpy(f.data(), p, N);  // a fixed size: a few moves, no call
    p += N;
  }
  void field(uint8_t& f) { f = *p++; }
  template <size_t N>
  std::span<const uint8_t, N> bytes() {
    std::span<const uint8_t, N> s(p, N);
    p += N;
    return s;
  }
};

// Writes the stored fields front to back.
struct Writer {
  uint8_t* p;

  template <size_t N>
  void field(const std::array<uint8_t, N>& f) {
    std::memcpy(p, f.data(), N);
    p += N;
  }
  void field(uint8_t f) { *p++ = f; }
  template <size_t N>
  std::span<uint8_t, N> bytes() {
    std::span<uint8_t, N> s(p, N);
    p += N;
    return s;
  }
};

// The one place that lists the layout: every field in stored order.
template <typename Stream, typename Record>
void walkFields(Stream& s, Record& u) {
  s.field(u.statusByte);
  s.field(u.userName);
  s.field(u.carried32);
  s.field(u.carried41);
  s.field(u.lastLogonDate);
  s.field(u.lastLogonTime);
  s.field(u.carried62);
  s.field(u.carried66);
  s.field(u.carried70);
  s.field(u.carried71);
  s.field(u.carried102);
  s.field(u.carried112);
  s.field(u.carried113);
  s.field(u.carried129);
  s.field(u.accessLevel);
  s.field(u.carried135);
}

constexpr size_t kCountersOffset = 142;
constexpr size_t kTailOffset = 150;

// Decodes into an existing record, so that the record loop reuses one without a copy.
void decodeInto(std::span<const uint8_t, kUserRecordSize> bytes, UserRecord& u) {
  Reader in{bytes.data()};
  walkFields(in, u);
  u.kbUploaded = loadInt16(in.bytes<2>());
  u.filesUploaded = loadInt16(in.bytes<2>());
  u.kbDownloaded = loadUint16(in.bytes<2>());
  u.filesDownloaded = loadInt16(in.bytes<2>());
  in.field(u.carried150);
}

}  // namespace

UserRecord decodeUser(std::span<const uint8_t, kUserRecordSize> bytes) {
  UserRecord u;
  decodeInto(bytes, u);
  return u;
}

void encodeUser(const UserRecord& u, std::span<uint8_t, kUserRecordSize> bytes) {
  Writer out{bytes.data()};
  walkFields(out, u);
  storeInt16(out.bytes<2>(), u.kbUploaded);
  storeInt16(out.bytes<2>(), u.filesUploaded);
  storeUint16(out.bytes<2>(), u.kbDownloaded);
  storeInt16(out.bytes<2>(), u.filesDownloaded);
  out.field(u.carried150);
}

static_assert(kCountersOffset == 1 + 31 + 9 + 6 + 9 + 6 + 4 + 4 + 1 + 31 + 10 + 1 + 16 + 5 + 1 + 7);
static_assert(kTailOffset == kCountersOffset + 8 && kTailOffset + 26 == kUserRecordSize);

dos::Error readUser(dos::File& file, UserRecord& user) {
  std::span<const uint8_t> bytes;
  if (dos::Error e = dos::readInPlace(file, kUserRecordSize, bytes); e != dos::kOk) return e;
  decodeInto(bytes.first<kUserRecordSize>(), user);
  return dos::kOk;
}

dos::Error writeUser(dos::File& file, const UserRecord& user) {
  UserBytes bytes;
  encodeUser(user, bytes);
  return dos::write(file, std::span<const uint8_t>(bytes));
}

bool endOfUsers(const dos::File& file) {
  return dos::atEnd(file);
}

}  // namespace skorv
