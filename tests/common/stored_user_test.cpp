// The record loop's path through the stored bytes: the fields the decision reads, taken from the
// bytes, and records carried from one file to another with only the level byte set, over enough
// records that some straddle the read and write buffers' ends.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/user_record.h"
#include "platform/dos/dos_file.h"
#include "tests/support/scratch_directory.h"

namespace skorv {
namespace {

using test_support::readWholeFile;
using test_support::ScratchDirectory;
using test_support::writeWholeFile;

UserBytes randomRecord(std::mt19937& rng) {
  UserBytes bytes{};
  for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  return bytes;
}

TEST(StoredUser, TheDecisionsFieldsAreThoseOfTheDecodedRecord) {
  std::mt19937 rng(5);
  for (int i = 0; i < 200; ++i) {
    const UserBytes bytes = randomRecord(rng);
    const RatioFields stored = ratioFieldsOf(StoredUser(bytes));
    const RatioFields decoded = ratioFieldsOf(decodeUser(bytes));
    ASSERT_EQ(stored.statusByte, decoded.statusByte) << "record " << i;
    ASSERT_EQ(stored.accessLevel, decoded.accessLevel) << "record " << i;
    ASSERT_EQ(stored.kbUploaded, decoded.kbUploaded) << "record " << i;
    ASSERT_EQ(stored.filesUploaded, decoded.filesUploaded) << "record " << i;
    ASSERT_EQ(stored.kbDownloaded, decoded.kbDownloaded) << "record " << i;
    ASSERT_EQ(stored.filesDownloaded, decoded.filesDownloaded) << "record " << i;
  }
}

// 4000 records are about 2.7 buffers of 256 KiB: a record of 176 bytes now and then lies across
// a buffer's end, as read and as written.
TEST(StoredUser, ACarriedRecordChangesOnlyInItsLevelByte) {
  ScratchDirectory scratch;
  constexpr size_t kRecords = 4000;
  constexpr size_t kLevelOffset = 134;
  std::mt19937 rng(11);
  std::string users;
  std::string expected;
  std::vector<uint8_t> levels;
  for (size_t i = 0; i < kRecords; ++i) {
    UserBytes record = randomRecord(rng);
    users.append(reinterpret_cast<const char*>(record.data()), record.size());
    const auto level = static_cast<uint8_t>(rng());
    levels.push_back(level);
    record[kLevelOffset] = level;
    expected.append(reinterpret_cast<const char*>(record.data()), record.size());
  }
  writeWholeFile("USER.CTL", users);

  dos::File in;
  dos::File out;
  ASSERT_EQ(dos::openExisting(in, "USER.CTL"), dos::kOk);
  ASSERT_EQ(dos::createFresh(out, "NEW.CTL"), dos::kOk);
  for (size_t i = 0; i < kRecords; ++i) {
    std::span<const uint8_t> read;
    ASSERT_EQ(readStoredUser(in, read), dos::kOk) << "record " << i;
    ASSERT_EQ(read.size(), kUserRecordSize);
    ASSERT_EQ(0, std::memcmp(read.data(), users.data() + i * kUserRecordSize, kUserRecordSize))
        << "record " << i << " read";
    ASSERT_EQ(writeStoredUser(out, read.first<kUserRecordSize>(), levels[i]), dos::kOk)
        << "record " << i;
  }
  EXPECT_TRUE(endOfUsers(in));
  std::span<const uint8_t> beyond;
  EXPECT_EQ(readStoredUser(in, beyond), 100);
  ASSERT_EQ(dos::close(in), dos::kOk);
  ASSERT_EQ(dos::close(out), dos::kOk);

  const std::string written = readWholeFile("NEW.CTL");
  ASSERT_EQ(written.size(), expected.size());
  for (size_t i = 0; i < kRecords; ++i) {
    ASSERT_EQ(written.compare(i * kUserRecordSize, kUserRecordSize, expected, i * kUserRecordSize,
                              kUserRecordSize),
              0)
        << "record " << i << " written";
  }
}

}  // namespace
}  // namespace skorv
