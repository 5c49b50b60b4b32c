// skorv's rewriting runs: the new user file, its backup, who is lowered and raised and who is
// listed in the bulletin, a run with both automatic modes off, and a disk that fills up while the
// new user file is written.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/skorv_run.h"
#include "tests/support/harness/board_dir.h"
#include "tests/support/harness/board_records.h"
#include "tests/support/harness/pty_session.h"

namespace e2e {
namespace {

constexpr size_t kLevelOffset = 134;

// Ratio 1:3 on files; held users sit at 'H', reinstated ones go back to 'm'; 'A' to 'C' are
// exempt. The downgrade level 'Y' must never appear: violators go to the bulletin level.
ConfigFields rewritingConfig(bool autoDowngrade, bool autoUpgrade) {
  return {.ratioKind = 'F',
          .ratioLimit = 3,
          .autoDowngrade = static_cast<uint8_t>(autoDowngrade),
          .createBulletin = 1,
          .bulletinLevel = 'H',
          .autoUpgrade = static_cast<uint8_t>(autoUpgrade),
          .downgradeLevel = 'Y',
          .reinstateLevel = 'm',
          .exemptLevel = 'C'};
}

// The board's users, in file order.
enum User : size_t { kPassing, kViolator, kBackWithin, kStillHeld, kExempt, kStatusSet, kNoLevel };

std::vector<std::string> boardUsers() {
  return {
      userBytes(
          {.userName = "PASSING", .accessLevel = 'm', .filesUploaded = 3, .filesDownloaded = 10}),
      userBytes(
          {.userName = "VIOLATOR", .accessLevel = 'm', .filesUploaded = 2, .filesDownloaded = 10}),
      userBytes({.userName = "BACK WITHIN",
                 .accessLevel = 'H',
                 .filesUploaded = 5,
                 .filesDownloaded = 5}),
      userBytes({.userName = "STILL HELD",
                 .accessLevel = 'H',
                 .filesUploaded = 0,
                 .filesDownloaded = 50}),
      userBytes(
          {.userName = "SYSOP", .accessLevel = 'A', .filesUploaded = 0, .filesDownloaded = 999}),
      userBytes({.statusByte = 1,
                 .userName = "DELETED",
                 .accessLevel = 'm',
                 .filesUploaded = 0,
                 .filesDownloaded = 999}),
      userBytes({.userName = "NO LEVEL", .accessLevel = '\0', .filesDownloaded = 999}),
  };
}

std::string joined(const std::vector<std::string>& records) {
  std::string bytes;
  for (const std::string& record : records) bytes += record;
  return bytes;
}

// The user file with these users' levels changed.
std::string withLevels(std::vector<std::string> records,
                       const std::vector<std::pair<User, char>>& levels) {
  for (const auto& [user, level] : levels) records[user][kLevelOffset] = level;
  return joined(records);
}

// The file holds exactly these bytes; a difference is named by record and offset, not shown whole.
::testing::AssertionResult holds(const BoardDir& board, const std::string& name,
                                 const std::string& expected) {
  const std::optional<std::string> actual = readFile(board, name);
  if (!actual) return ::testing::AssertionFailure() << "no " << name;
  if (*actual == expected) return ::testing::AssertionSuccess();
  if (actual->size() != expected.size()) {
    return ::testing::AssertionFailure()
           << name << " holds " << actual->size() << " bytes, not " << expected.size();
  }
  size_t at = 0;
  while ((*actual)[at] == expected[at]) ++at;
  return ::testing::AssertionFailure()
         << name << " differs in record " << at / kUserSize << " at offset " << at % kUserSize
         << ": " << static_cast<int>(static_cast<uint8_t>((*actual)[at])) << " instead of "
         << static_cast<int>(static_cast<uint8_t>(expected[at]));
}

// The names of the users SKORV.bbs lists, trailing blanks trimmed.
std::vector<std::string> listedUsers(const BoardDir& board) {
  const std::optional<std::string> bulletin = readFile(board, "SKORV.bbs");
  if (!bulletin) {
    ADD_FAILURE() << "no SKORV.bbs";
    return {};
  }
  constexpr size_t kLine = 73;  // 71 characters and CR LF
  constexpr size_t kHeader = 10;
  std::vector<std::string> names;
  if (bulletin->size() % kLine != 0 || bulletin->size() < (kHeader + 1) * kLine) {
    ADD_FAILURE() << "SKORV.bbs is not a whole bulletin:\n" << *bulletin;
    return {};
  }
  for (size_t line = kHeader; line + 1 < bulletin->size() / kLine; ++line) {
    std::string name = bulletin->substr(line * kLine + 14, 26);
    name.erase(name.find_last_not_of(' ') + 1);
    names.push_back(name);
  }
  return names;
}

TEST(SkorvRewriteTest, RewritingRunKeepsTheOldFileAndChangesOnlyLevels) {
  BoardDir board;
  writeFile(board, "SKORV.CFG", configBytes(rewritingConfig(true, true)));
  const std::string before = joined(boardUsers());
  writeFile(board, "USER.CTL", before);

  const FinishedRun first = runSkorvIn(board);
  ASSERT_EQ(first.status, exitedWith(0)) << dump(first.screen);
  const std::string lowered = withLevels(boardUsers(), {{kViolator, 'H'}, {kBackWithin, 'm'}});
  EXPECT_TRUE(holds(board, "USER.OLX", before));
  EXPECT_TRUE(holds(board, "USER.CTL", lowered));
  EXPECT_EQ(readFile(board, "$$USER!.CTL"), std::nullopt);
  // The violator is lowered after its bulletin line; the raised user is no longer held.
  EXPECT_EQ(listedUsers(board), (std::vector<std::string>{"STILL HELD"}));

  // The next run lists the violator, held now, and changes no level: the backup of the night
  // before stays, not a copy of the first run's file.
  const FinishedRun second = runSkorvIn(board);
  ASSERT_EQ(second.status, exitedWith(0)) << dump(second.screen);
  EXPECT_TRUE(holds(board, "USER.OLX", before));
  EXPECT_TRUE(holds(board, "USER.CTL", lowered));
  EXPECT_EQ(listedUsers(board), (std::vector<std::string>{"VIOLATOR", "STILL HELD"}));
  EXPECT_EQ(entries(board),
            (std::vector<std::string>{"SKORV.CFG", "SKORV.RPT", "SKORV.bbs", "SKORV.cbs",
                                      "SKORVOFF.RPT", "USER.CTL", "USER.OLX"}));
}

struct ModeCase {
  const char* label;
  bool autoDowngrade;
  bool autoUpgrade;
  std::vector<std::pair<User, char>> changed;  // levels the new user file holds
  std::vector<std::string> listed;
};

TEST(SkorvRewriteTest, EitherModeLowersViolatorsToTheBulletinLevel) {
  const ModeCase cases[] = {
      {"both modes", true, true, {{kViolator, 'H'}, {kBackWithin, 'm'}}, {"STILL HELD"}},
      {"downgrade only: the reinstated user stays held and listed",
       true,
       false,
       {{kViolator, 'H'}},
       {"BACK WITHIN", "STILL HELD"}},
      {"upgrade only: violators still go to the bulletin level, never the downgrade level",
       false,
       true,
       {{kViolator, 'H'}, {kBackWithin, 'm'}},
       {"STILL HELD"}},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.label);
    BoardDir board;
    writeFile(board, "SKORV.CFG", configBytes(rewritingConfig(c.autoDowngrade, c.autoUpgrade)));
    writeFile(board, "USER.CTL", joined(boardUsers()));

    const FinishedRun run = runSkorvIn(board);
    ASSERT_EQ(run.status, exitedWith(0)) << dump(run.screen);
    EXPECT_TRUE(holds(board, "USER.OLX", joined(boardUsers())));
    EXPECT_TRUE(holds(board, "USER.CTL", withLevels(boardUsers(), c.changed)));
    EXPECT_EQ(listedUsers(board), c.listed);
  }
}

TEST(SkorvRewriteTest, BothModesOffLeaveTheUserFilesAlone) {
  BoardDir board;
  writeFile(board, "SKORV.CFG", configBytes(rewritingConfig(false, false)));
  writeFile(board, "USER.CTL", joined(boardUsers()));
  writeFile(board, "USER.OLX", "a backup from an earlier run");

  const FinishedRun run = runSkorvIn(board);
  ASSERT_EQ(run.status, exitedWith(0)) << dump(run.screen);
  EXPECT_TRUE(holds(board, "USER.CTL", joined(boardUsers())));
  EXPECT_TRUE(holds(board, "USER.OLX", "a backup from an earlier run"));
  EXPECT_EQ(readFile(board, "$$USER!.CTL"), std::nullopt);
  // Nobody is raised, so the reinstated user is still listed.
  EXPECT_EQ(listedUsers(board), (std::vector<std::string>{"BACK WITHIN", "STILL HELD"}));
}

TEST(SkorvRewriteTest, FullDiskWhileWritingTheNewFileLeavesTheUserFileIntact) {
  BoardDir board;
  ConfigFields config = rewritingConfig(true, true);
  config.createBulletin = 0;
  writeFile(board, "SKORV.CFG", configBytes(config));
  // Far more than the limit lets the new file hold; every user passes, so the reports stay small.
  std::string before;
  for (int i = 0; i < 2000; ++i) {
    before += userBytes({.userName = "USER " + std::to_string(i),
                         .accessLevel = 'm',
                         .filesUploaded = 1,
                         .filesDownloaded = 1});
  }
  writeFile(board, "USER.CTL", before);
  writeFile(board, "USER.OLX", "a backup from an earlier run");

  const FinishedRun run = runSkorvIn(board, 64 * 1024);
  EXPECT_EQ(run.status, exitedWith(101)) << dump(run.screen);
  EXPECT_TRUE(screenContains(run.screen, "Runtime error 101 at write $$USER!.CTL."))
      << dump(run.screen);
  EXPECT_FALSE(screenContains(run.screen, "SKORV NOW COMPLETE")) << dump(run.screen);
  EXPECT_TRUE(holds(board, "USER.CTL", before));
  EXPECT_TRUE(holds(board, "USER.OLX", "a backup from an earlier run"));
}

}  // namespace
}  // namespace e2e
