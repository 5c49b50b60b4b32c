/*
 * Checks the byte layout of the user and config records by decoding raw arrays and encoding them
 * back. Round trips over random bytes show that nothing is lost, even in bytes without a meaning
 * of their own. They would still pass if two fields swapped places in both directions, so
 * hand-placed bytes also tie fields to their offsets.
 */
#include <gtest/gtest.h>

#include <random>

#include "common/config_record.h"
#include "common/user_record.h"

namespace skorv {
namespace {

template <size_t N>
std::array<uint8_t, N> randomBytes(uint32_t seed) {
  // The standard fixes the mt19937 sequence, so the seed printed by a failing test reproduces the
  // same bytes on any platform.
  std::mt19937 rng(seed);
  std::array<uint8_t, N> bytes{};
  for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  return bytes;
}

TEST(UserRecord, EveryByteSurvivesDecodeAndEncode) {
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    UserBytes in = randomBytes<kUserRecordSize>(seed);
    UserBytes out{};
    encodeUser(decodeUser(in), out);
    ASSERT_EQ(in, out) << "seed " << seed;
  }
}

TEST(UserRecord, FieldsSitAtTheirOffsets) {
  UserBytes b{};
  b[0] = 9;
  b[1] = 'J';
  b[31] = 'z';  // last byte of the 31-byte name
  b[47] = '1';  // first byte of the logon date
  b[56] = '2';  // first byte of the logon time
  b[134] = 'Q';
  // Low byte first: FE FF reads as 0xFFFE, which is 65534 - 65536 = -2 in a signed 16-bit field.
  b[142] = 0xFE, b[143] = 0xFF;  // kbUploaded -2
  b[144] = 0x34, b[145] = 0x12;  // filesUploaded 0x1234
  b[146] = 0xFF, b[147] = 0xFF;  // kbDownloaded 65535, never -1
  b[148] = 0x00, b[149] = 0x80;  // filesDownloaded -32768
  b[150] = 0xAA, b[175] = 0xBB;

  UserRecord u = decodeUser(b);
  EXPECT_EQ(u.statusByte, 9);
  EXPECT_EQ(u.userName[0], 'J');
  EXPECT_EQ(u.userName[30], 'z');
  EXPECT_EQ(u.lastLogonDate[0], '1');
  EXPECT_EQ(u.lastLogonTime[0], '2');
  EXPECT_EQ(u.accessLevel, 'Q');
  EXPECT_EQ(u.kbUploaded, -2);
  EXPECT_EQ(u.filesUploaded, 0x1234);
  EXPECT_EQ(u.kbDownloaded, 65535);
  EXPECT_EQ(u.filesDownloaded, -32768);
  EXPECT_EQ(u.carried150[0], 0xAA);
  EXPECT_EQ(u.carried150[25], 0xBB);
}

TEST(UserRecord, ChangingTheLevelChangesOnlyThatByte) {
  UserBytes in = randomBytes<kUserRecordSize>(77);
  UserRecord u = decodeUser(in);
  // Flipping all eight bits gives a different level whatever the random byte was, so the check at
  // offset 134 cannot fail by chance.
  u.accessLevel = static_cast<uint8_t>(in[134] ^ 0xFF);
  UserBytes out{};
  encodeUser(u, out);
  for (size_t i = 0; i < kUserRecordSize; ++i) {
    if (i == 134) {
      EXPECT_NE(out[i], in[i]);
    } else {
      EXPECT_EQ(out[i], in[i]) << "offset " << i;
    }
  }
}

TEST(ConfigRecord, EveryByteSurvivesDecodeAndEncode) {
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    ConfigBytes in = randomBytes<kConfigRecordSize>(seed);
    ASSERT_EQ(encodeConfig(decodeConfig(in)), in) << "seed " << seed;
  }
}

TEST(ConfigRecord, FieldsSitAtTheirOffsets) {
  ConfigBytes b{};
  b[0] = 'b';
  b[1] = 0x40, b[2] = 0x42, b[3] = 0x0F, b[4] = 0x00;  // 1000000
  b[5] = 0xFF, b[6] = 0xFF;                            // -1
  // A flag byte other than 0 or 1 must count as true yet keep its value: turning 2 into 1 would
  // break the round trip.
  b[7] = 2;
  b[8] = 1;
  b[9] = 'X';
  b[10] = 1;
  b[11] = 'Y';
  b[12] = 'R';
  b[13] = 'C';
  b[14] = 0x11, b[38] = 0x22;
  ConfigRecord c = decodeConfig(b);
  EXPECT_EQ(c.ratioKind, 'b');
  EXPECT_EQ(c.freeAllowance, 1000000);
  EXPECT_EQ(c.ratioLimit, -1);
  EXPECT_TRUE(isTrue(c.autoDowngrade));
  EXPECT_EQ(c.autoDowngrade, 2);  // kept as stored
  EXPECT_TRUE(isTrue(c.createBulletin));
  EXPECT_EQ(c.bulletinLevel, 'X');
  EXPECT_TRUE(isTrue(c.autoUpgrade));
  EXPECT_EQ(c.downgradeLevel, 'Y');
  EXPECT_EQ(c.reinstateLevel, 'R');
  EXPECT_EQ(c.exemptLevel, 'C');
  EXPECT_EQ(c.reserved[0], 0x11);
  EXPECT_EQ(c.reserved[24], 0x22);
}

TEST(ConfigRecord, DefaultsAreTheSetupDefaults) {
  // Bytes left at zero are compared too, so the allowance, limit, flags and reserved bytes must
  // default to zero.
  ConfigBytes expected{};
  expected[0] = 'F';
  expected[9] = expected[11] = expected[12] = expected[13] = 'z';
  EXPECT_EQ(encodeConfig(ConfigRecord{}), expected);
}

TEST(ConfigRecord, UpperCaseChangesOnlyLowerCaseLetters) {
  EXPECT_EQ(upperCase('b'), 'B');
  EXPECT_EQ(upperCase('f'), 'F');
  EXPECT_EQ(upperCase('F'), 'F');
  EXPECT_EQ(upperCase(0xE9), 0xE9);
  // '{' and '`' are the ASCII neighbours of 'z' and 'a', so a range check off by one fails here.
  EXPECT_EQ(upperCase('{'), '{');
  EXPECT_EQ(upperCase('`'), '`');
}

}  // namespace
}  // namespace skorv
