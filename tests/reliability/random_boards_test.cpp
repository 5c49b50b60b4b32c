// Boards of random bytes: user files with any byte in any field, of any length (partial records
// included), and random configurations, run by skorv's own driver (title and all, on a display and
// console held in memory). Under the sanitizer build this shows that no input leads to undefined
// behaviour; in every build it checks what must hold of the files a run leaves, whatever the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/config_record.h"
#include "common/console.h"
#include "common/user_record.h"
#include "platform/dos/dos_file.h"
#include "platform/graphics/graphics_memory_display.h"
#include "ratio/run_driver.h"
#include "tests/support/console_snapshot.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/scripted_device.h"
#include "title/title_screen.h"

namespace skorv {
namespace {

constexpr size_t kLevelOffset = 134;
constexpr size_t kPlainLineSize = 73;    // 71 characters and CR LF
constexpr size_t kPlainFrameLines = 11;  // 10 header lines and the footer
constexpr int kSeeds = 400;
// Every file a run over the scratch directory may leave.
constexpr const char* kRunFiles[] = {"USER.CTL",  "USER.OLX",  "$$USER!.CTL", "SKORV.bbs",
                                     "SKORV.cbs", "SKORV.RPT", "SKORVOFF.RPT"};
constexpr char kComplete[] = "SKORV NOW COMPLETE";
constexpr char kShortUserRead[] = "Runtime error 100 at read USER.CTL.";

struct RandomBoard {
  ConfigRecord config;
  std::string users;                     // USER.CTL
  std::optional<std::string> oldBackup;  // USER.OLX left by an earlier run
};

// Levels come mostly from a few that the configuration uses too, so that every decision is
// reached; any byte is possible.
uint8_t randomLevel(std::mt19937& rng) {
  constexpr std::array<uint8_t, 6> kCommon = {'A', 'B', 'X', 'm', 'z', 0};
  return rng() % 4 != 0 ? kCommon[rng() % kCommon.size()] : static_cast<uint8_t>(rng());
}

// A counter: small numbers half of the time, any 16 bits otherwise.
uint16_t randomCounter(std::mt19937& rng) {
  return static_cast<uint16_t>(rng() % 2 != 0 ? rng() % 24 : rng());
}

std::string randomRecord(std::mt19937& rng) {
  std::string r(kUserRecordSize, '\0');
  for (char& c : r) c = static_cast<char>(rng());
  r[0] = static_cast<char>(rng() % 4 != 0 ? 0 : rng());
  r[kLevelOffset] = static_cast<char>(randomLevel(rng));
  for (size_t offset : {size_t{142}, size_t{144}, size_t{146}, size_t{148}}) {
    const uint16_t counter = randomCounter(rng);
    r[offset] = static_cast<char>(counter & 0xFF);
    r[offset + 1] = static_cast<char>(counter >> 8);
  }
  return r;
}

RandomBoard randomBoard(uint32_t seed) {
  std::mt19937 rng(seed);
  RandomBoard b;
  ConfigBytes bytes{};
  for (auto& byte : bytes) byte = static_cast<uint8_t>(rng());
  b.config = decodeConfig(bytes);
  constexpr std::array<uint8_t, 5> kKinds = {'F', 'f', 'B', 'b', '?'};
  b.config.ratioKind = rng() % 8 != 0 ? kKinds[rng() % kKinds.size()] : static_cast<uint8_t>(rng());
  b.config.freeAllowance = static_cast<int32_t>(rng() % 2 != 0 ? rng() % 8 : rng());
  b.config.ratioLimit = static_cast<int16_t>(rng() % 2 != 0 ? rng() % 6 : rng());
  // Flags of 0, 1 and other nonzero bytes.
  for (uint8_t* flag : {&b.config.autoDowngrade, &b.config.autoUpgrade, &b.config.createBulletin}) {
    *flag = static_cast<uint8_t>(rng() % 3 == 0 ? 0 : rng() % 3 == 0 ? rng() : 1);
  }
  for (uint8_t* level : {&b.config.bulletinLevel, &b.config.reinstateLevel, &b.config.exemptLevel,
                         &b.config.downgradeLevel}) {
    *level = randomLevel(rng);
  }
  const size_t records = rng() % 40;
  for (size_t i = 0; i < records; ++i) b.users += randomRecord(rng);
  if (rng() % 4 == 0) b.users += randomRecord(rng).substr(0, 1 + rng() % (kUserRecordSize - 1));
  if (rng() % 2 == 0) b.oldBackup = randomRecord(rng);
  return b;
}

// What a run of skorv in the current directory shows: its exit code, the console's screen at the
// end, and whether the title reached the display.
struct RunSeen {
  int exitCode = -1;
  std::vector<std::string> screen;
  bool titleShown = false;
};

RunSeen runSkorvHere() {
  ScriptedDevice device;  // records the title's pause instead of sleeping
  Console console = makeConsole(device.device());
  gfx::MemoryDisplay display;
  gfx::Graphics graphics = makeTitleGraphics(console);
  gfx::attachMemoryDisplay(graphics, display);
  RunSeen seen;
  seen.exitCode = runSkorv(console, std::move(graphics));
  flushConsole(console);
  seen.screen = screenRows(console.screen);
  seen.titleShown = !display.shown.pixels.empty();
  return seen;
}

bool showsLine(const RunSeen& seen, const std::string& line) {
  return std::find(seen.screen.begin(), seen.screen.end(), line) != seen.screen.end();
}

size_t occurrences(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

bool endsWithLineEnd(const std::string& text) {
  return text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
}

// What the levels of the new user file say happened to the records: which were lowered, which
// raised, and which of the users at the bulletin level the bulletin lists. Fails when any byte
// but a level changed, or a level changed in a way no decision allows.
struct LevelChanges {
  size_t lowered = 0;
  size_t raised = 0;
  size_t listed = 0;
};

::testing::AssertionResult levelChanges(const RandomBoard& b, const std::string& newUsers,
                                        LevelChanges& changes) {
  if (newUsers.size() != b.users.size()) {
    return ::testing::AssertionFailure()
           << "the new user file has " << newUsers.size() << " bytes, the old " << b.users.size();
  }
  const ConfigRecord& c = b.config;
  const uint8_t kind = upperCase(c.ratioKind);
  for (size_t at = 0; at < b.users.size(); at += kUserRecordSize) {
    const size_t record = at / kUserRecordSize;
    for (size_t i = 0; i < kUserRecordSize; ++i) {
      if (i != kLevelOffset && newUsers[at + i] != b.users[at + i]) {
        return ::testing::AssertionFailure() << "record " << record << " byte " << i << " changed";
      }
    }
    const auto oldLevel = static_cast<uint8_t>(b.users[at + kLevelOffset]);
    const auto newLevel = static_cast<uint8_t>(newUsers[at + kLevelOffset]);
    const bool evaluated = b.users[at] == 0 && oldLevel != 0;
    if (b.users[at] == 0 && oldLevel == c.bulletinLevel && newLevel == c.bulletinLevel) {
      ++changes.listed;
    }
    if (oldLevel == newLevel) continue;
    const bool canBeLowered = evaluated && newLevel == c.bulletinLevel &&
                              oldLevel > c.exemptLevel && (kind == 'F' || kind == 'B');
    const bool canBeRaised = evaluated && isTrue(c.autoUpgrade) && oldLevel == c.bulletinLevel &&
                             newLevel == c.reinstateLevel && (kind == 'F' || kind == 'B');
    if (canBeLowered) {
      ++changes.lowered;
    } else if (canBeRaised) {
      ++changes.raised;
    } else {
      return ::testing::AssertionFailure() << "record " << record << " went from level "
                                           << int{oldLevel} << " to " << int{newLevel};
    }
  }
  return ::testing::AssertionSuccess();
}

// Records at the bulletin level that are taken into the run, with the levels as they were.
size_t heldUsers(const RandomBoard& b) {
  size_t held = 0;
  for (size_t at = 0; at + kUserRecordSize <= b.users.size(); at += kUserRecordSize) {
    if (b.users[at] == 0 &&
        static_cast<uint8_t>(b.users[at + kLevelOffset]) == b.config.bulletinLevel) {
      ++held;
    }
  }
  return held;
}

// The plain bulletin is whole lines of 71 characters and CR LF (names may hold any byte, CR and LF
// included, so lines are told by their length) with `users` lines between header and footer.
::testing::AssertionResult plainBulletinLines(const std::string& bbs, size_t users) {
  if (bbs.size() % kPlainLineSize != 0) {
    return ::testing::AssertionFailure() << bbs.size() << " bytes are not whole 73-byte lines";
  }
  for (size_t at = 0; at < bbs.size(); at += kPlainLineSize) {
    if (bbs.compare(at + kPlainLineSize - 2, 2, "\r\n") != 0) {
      return ::testing::AssertionFailure()
             << "line " << at / kPlainLineSize << " is not 71 + CR LF";
    }
  }
  if (bbs.size() / kPlainLineSize != kPlainFrameLines + users) {
    return ::testing::AssertionFailure()
           << bbs.size() / kPlainLineSize - kPlainFrameLines << " user lines, not " << users;
  }
  return ::testing::AssertionSuccess();
}

class RandomBoards : public ::testing::Test {
 protected:
  test_support::ScratchDirectory scratch;
};

TEST_F(RandomBoards, RunsLeaveWholeFilesWhateverTheBytes) {
  const std::string kViolationEnd = "\r\n" + std::string(46, '_') + "\r\n";
  const std::string kReinstatement =
      "FOLLOWING USER HAS UPLOADED ENOUGH TO NO LONGER BE A SKORV\r\n";
  const std::string kUpgradeNote = "\r\n   **** USER HAS BEEN AUTOMATICALLY UPGRADED ****\r\n\r\n";
  int completed = 0;
  LevelChanges reached;  // over all seeds
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const RandomBoard b = randomBoard(seed);
    for (const char* name : kRunFiles) std::filesystem::remove(name);
    const ConfigBytes config = encodeConfig(b.config);
    test_support::writeWholeFile("SKORV.CFG", std::string(config.begin(), config.end()));
    test_support::writeWholeFile("USER.CTL", b.users);
    if (b.oldBackup) test_support::writeWholeFile("USER.OLX", *b.oldBackup);
    const bool rewriting = isTrue(b.config.autoDowngrade) || isTrue(b.config.autoUpgrade);

    const RunSeen seen = runSkorvHere();
    // The title comes after the files are open, before the first record is read.
    ASSERT_TRUE(seen.titleShown) << ::testing::PrintToString(seen.screen);
    const bool whole = !b.users.empty() && b.users.size() % kUserRecordSize == 0;
    const std::string ctl = test_support::readWholeFile("USER.CTL");
    const bool backupThere = std::filesystem::exists("USER.OLX");
    if (!whole) {
      // The read of the partial (or missing first) record stops the run before any swap.
      ASSERT_EQ(seen.exitCode, dos::kShortRead);
      ASSERT_TRUE(showsLine(seen, kShortUserRead)) << ::testing::PrintToString(seen.screen);
      ASSERT_EQ(ctl, b.users);
      ASSERT_EQ(backupThere, b.oldBackup.has_value());
      continue;
    }
    ASSERT_EQ(seen.exitCode, 0);
    ASSERT_TRUE(showsLine(seen, kComplete)) << ::testing::PrintToString(seen.screen);
    ++completed;

    LevelChanges changes;
    if (rewriting) {
      ASSERT_FALSE(std::filesystem::exists("$$USER!.CTL"));
      ASSERT_TRUE(levelChanges(b, ctl, changes));
      if (ctl == b.users) {
        // No level changed: USER.CTL and last night's USER.OLX are kept as they were.
        ASSERT_EQ(backupThere, b.oldBackup.has_value());
        if (backupThere) {
          ASSERT_EQ(test_support::readWholeFile("USER.OLX"), *b.oldBackup);
        }
      } else {
        ASSERT_EQ(test_support::readWholeFile("USER.OLX"), b.users);
      }
    } else {
      ASSERT_EQ(ctl, b.users);
      ASSERT_EQ(backupThere, b.oldBackup.has_value());
      changes.listed = heldUsers(b);
    }

    const std::string rpt = test_support::readWholeFile("SKORV.RPT");
    const std::string off = test_support::readWholeFile("SKORVOFF.RPT");
    ASSERT_TRUE(rpt.empty() || endsWithLineEnd(rpt));
    ASSERT_TRUE(off.empty() || endsWithLineEnd(off));
    const uint8_t kind = upperCase(b.config.ratioKind);
    if (kind != 'F' && kind != 'B') {
      ASSERT_EQ(rpt, "");
      ASSERT_EQ(off, "");
    }
    if (rewriting) {
      ASSERT_EQ(occurrences(rpt, kViolationEnd), changes.lowered);
    }
    if (isTrue(b.config.autoUpgrade)) {
      ASSERT_EQ(occurrences(off, kUpgradeNote), occurrences(off, kReinstatement));
      if (b.config.reinstateLevel != b.config.bulletinLevel) {
        ASSERT_EQ(occurrences(off, kReinstatement), changes.raised);
      }
    } else {
      ASSERT_EQ(occurrences(off, kUpgradeNote), 0u);
    }

    reached.lowered += changes.lowered;
    reached.raised += changes.raised;
    reached.listed += changes.listed;
    if (isTrue(b.config.createBulletin)) {
      ASSERT_TRUE(plainBulletinLines(test_support::readWholeFile("SKORV.bbs"), changes.listed));
      const std::string cbs = test_support::readWholeFile("SKORV.cbs");
      ASSERT_TRUE(cbs.size() >= 6 && cbs.compare(cbs.size() - 6, 6, "\x1b[0m\r\n") == 0);
    } else {
      ASSERT_FALSE(std::filesystem::exists("SKORV.bbs"));
      ASSERT_FALSE(std::filesystem::exists("SKORV.cbs"));
    }
  }
  // The generator must give complete runs as well as stopped ones, and reach every decision.
  EXPECT_GT(completed, kSeeds / 2);
  EXPECT_LT(completed, kSeeds);
  EXPECT_GT(reached.lowered, 0u);
  EXPECT_GT(reached.raised, 0u);
  EXPECT_GT(reached.listed, 0u);
  std::printf("[ reached  ] %d complete runs of %d; %zu users lowered, %zu raised, %zu listed\n",
              completed, kSeeds, reached.lowered, reached.raised, reached.listed);
}

}  // namespace
}  // namespace skorv
