#include "tools/sample_board.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string_view>

namespace sample {
namespace {

using skorv::ConfigRecord;
using skorv::UserRecord;

constexpr uint8_t kHeld = 'X';
constexpr uint8_t kMember = 'M';

template <size_t N>
void fill(std::array<uint8_t, N>& field, std::string_view text, uint8_t pad) {
  field.fill(pad);
  std::copy_n(text.begin(), std::min(text.size(), N), field.begin());
}

UserRecord user(std::string_view name, uint8_t level, int16_t filesUp, int16_t filesDown,
                int16_t kbUp, uint16_t kbDown, uint8_t status = 0) {
  UserRecord u;
  u.statusByte = status;
  fill(u.userName, name, 0);
  fill(u.lastLogonDate, "12-21-26", 0);
  fill(u.lastLogonTime, "23:15", 0);
  fill(u.carried32, "SPRINGFLD", ' ');
  fill(u.carried71, "555-0100", ' ');
  u.accessLevel = level;
  u.filesUploaded = filesUp;
  u.filesDownloaded = filesDown;
  u.kbUploaded = kbUp;
  u.kbDownloaded = kbDown;
  return u;
}

UserRecord randomUser(std::mt19937& rng, int index) {
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<int> small(0, 200);
  // 0-4 held and still over the ratio (listed in the bulletin), 5-9 held and back within
  // (reinstated), 10-14 exempt, 15-34 violators, the rest within the ratio.
  const int roll = percent(rng);
  const uint8_t level = roll < 10 ? kHeld : (roll < 15 ? 'B' : kMember);
  const bool overRatio = roll < 5 || (roll >= 15 && roll < 35);
  const int16_t up = static_cast<int16_t>(small(rng) + 1);
  const int16_t down = static_cast<int16_t>(overRatio ? up * 5 + 10 : up * 2 + small(rng) % 2);
  char name[32];
  std::snprintf(name, sizeof name, "USER %07d", index);
  return user(name, level, up, down, static_cast<int16_t>(up * 40),
              static_cast<uint16_t>(down * 40));
}

}  // namespace

ConfigRecord sampleConfig() {
  ConfigRecord c;
  c.ratioKind = 'F';
  c.freeAllowance = 5;
  c.ratioLimit = 3;
  c.autoDowngrade = 1;
  c.createBulletin = 1;
  c.bulletinLevel = kHeld;
  c.autoUpgrade = 1;
  c.downgradeLevel = kHeld;
  c.reinstateLevel = kMember;
  c.exemptLevel = 'C';
  return c;
}

std::vector<UserRecord> sampleUsers() {
  return {
      user("SYSOP", 'A', 0, 900, 0, 60000),                 // exempt, far over the ratio
      user("CO SYSOP", 'C', 1, 80, 20, 4000),               // exempt at the exempt level
      user("ALICE ANDERSON", kMember, 10, 25, 400, 900),    // within 1:3
      user("BOB BAKER", kMember, 2, 30, 60, 1200),          // violator, 1:15
      user("CAROL CHEN", kMember, 0, 4, 0, 150),            // under the free allowance
      user("DAVE DIAZ", kMember, 0, 12, 0, 480),            // violator with no uploads
      user("ERIN EVANS", kHeld, 9, 20, 300, 700),           // held, back within: reinstated
      user("FRANK FISCHER", kHeld, 1, 40, 10, 2200),        // held, still over: stays listed
      user("GRACE GARCIA", kHeld, 0, 15, 0, 600),           // held with no uploads
      user("HEIDI HOLM", kMember, 3, 3, 90, 90),            // downloads equal to the limit
      user("IVAN IVANOV", kMember, 5, 21, 200, 800),        // violator, 1:4
      user("JUDY JONES", kMember, 7, 21, 210, 630),         // exactly 1:3, passes
      user("KEN KOWALSKI", 0, 0, 99, 0, 9000),              // no level: not evaluated
      user("LINDA LEE", kMember, 1, 50, 30, 5000, 0xE5),    // nonzero status: copied through
      user("MALLORY MOORE", kMember, -1, 25, -3, 1000),     // negative uploads: violator
      user("NIALL NOLAN", 'B', 0, 300, 0, 20000),           // exempt
      user("OSCAR OKAFOR", kMember, 4, 5, 100, 65535),      // large kilobyte count
      user("PEGGY PARK", kHeld, 6, 6, 150, 150),            // held, 1:1: reinstated
      user("QUINN QUIGLEY", 'x', 1, 40, 20, 1500),          // lower-case level: not exempt
      user("ROSA RAMIREZ", kMember, 12, 30, 500, 1100),     // within
      user("SAM SATO", kMember, 1, 6, 40, 200),             // violator just over the allowance
      user("TRENT TAYLOR", kMember, 0, 0, 0, 0),            // new user
      user("URSULA UNGER", kMember, 20, 90, 800, 3300),     // violator, 1:4
      user("VICTOR VARGA", kHeld, 30, 12, 900, 480),        // held, uploads more: reinstated
      user("WENDY WU", kMember, 8, 24, 320, 960),           // exactly 1:3
      user("XAVIER XU", kMember, 2, 7, 80, 300),            // 7 div 2 is 3: passes
      user("YOLANDA YATES", kMember, 1, 12345, 10, 40000),  // huge counter
      user("ZACK ZIMMER", kMember, 3, 40, 90, 1600),        // violator, 1:13
  };
}

std::vector<UserRecord> randomUsers(size_t count) {
  std::mt19937 rng(20261222);
  std::vector<UserRecord> users;
  users.reserve(count);
  for (size_t i = 0; i < count; ++i) users.push_back(randomUser(rng, static_cast<int>(i)));
  return users;
}

std::vector<uint8_t> userFileBytes(const std::vector<UserRecord>& users) {
  std::vector<uint8_t> bytes(users.size() * skorv::kUserRecordSize);
  for (size_t i = 0; i < users.size(); ++i) {
    skorv::encodeUser(users[i],
                      std::span<uint8_t, skorv::kUserRecordSize>(
                          bytes.data() + i * skorv::kUserRecordSize, skorv::kUserRecordSize));
  }
  return bytes;
}

}  // namespace sample
