// The user file's swap as a rewriting night makes it: its new file a replacement of USER.CTL,
// written record by record, put in place by the night's commit keeping the old one as USER.OLX.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>

#include "common/board_files.h"
#include "common/user_record.h"
#include "platform/dos/file_replacement.h"
#include "platform/dos/replacement_commit.h"
#include "tests/support/scratch_directory.h"

namespace skorv {
namespace {

using test_support::readWholeFile;
using test_support::ScratchDirectory;
using test_support::writeWholeFile;

// A user file of `count` records of arbitrary bytes.
std::string userFileBytes(size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string bytes(count * kUserRecordSize, '\0');
  for (char& b : bytes) b = static_cast<char>(rng());
  return bytes;
}

// The line the failed-operation stop would show for the failure.
std::string stopLine(const dos::FileFailure& failure) {
  return dos::runtimeErrorLine(failure.error,
                               std::string(failure.operation) + " " + std::string(failure.file));
}

std::set<std::string> directoryEntries() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

using TemporaryUserFile = dos::Replacement;

// Creates "$$USER!.CTL" as a rewriting night does, without a name where the file system allows.
dos::Error createTemporaryUserFile(TemporaryUserFile& temporary,
                                   const dos::FileIdentity& userFile) {
  const dos::Error e = dos::beginReplacement(
      temporary, kUserFileName, kTemporaryUserFileName,
      {.guarded = {}, .openedAs = &userFile, .unnamedWhereAble = true, .into = {}});
  if (e == dos::kOk) temporary.file.name = kTemporaryUserFileName;
  return e;
}

dos::FileFailure writeRecord(TemporaryUserFile& temporary, const UserRecord& user) {
  return dos::failureOf(writeUser(temporary.file, user), "write", temporary.file);
}

// The owner, group and mode a temporary file made without a user file beside it is given.
dos::FileIdentity ownFileModel(uint32_t mode) {
  return {.owner = getuid(), .group = getgid(), .mode = mode};
}

uint32_t permissionBits(const char* name) {
  struct stat status {};
  EXPECT_EQ(lstat(name, &status), 0) << name;
  return status.st_mode & 07777;
}

// Waits until a file written now gets another time stamp than `name` has. File times move in
// ticks of a few milliseconds: a change of the same size within the tick the file was opened in
// cannot be seen.
void waitForTheNextFileTimeTick(const char* name) {
  struct stat before {};
  ASSERT_EQ(stat(name, &before), 0);
  for (;;) {
    writeWholeFile("TICK", "");
    struct stat probe {};
    ASSERT_EQ(stat("TICK", &probe), 0);
    std::filesystem::remove("TICK");
    if (probe.st_mtim.tv_sec != before.st_mtim.tv_sec ||
        probe.st_mtim.tv_nsec != before.st_mtim.tv_nsec) {
      return;
    }
  }
}

struct ReplacementTest : ::testing::Test {
  ScratchDirectory directory;

  // Opens the user file and the temporary file as start-up does.
  void openFiles(dos::File& userFile, TemporaryUserFile& temporary, const char* name = "USER.CTL") {
    EXPECT_EQ(dos::openExisting(userFile, name), dos::kOk);
    EXPECT_EQ(createTemporaryUserFile(temporary, userFile.identity), dos::kOk);
  }

  // Every record of the user file to the temporary file, every third with its level changed;
  // the bytes the new file must hold are left in `expected`. Closes the user file.
  void copyRecords(dos::File& userFile, TemporaryUserFile& temporary, std::string& expected) {
    expected.clear();
    for (size_t i = 0; !endOfUsers(userFile); ++i) {
      UserRecord user;
      EXPECT_EQ(readUser(userFile, user), dos::kOk);
      if (i % 3 == 0) user.accessLevel = static_cast<uint8_t>(user.accessLevel ^ 0x20);
      UserBytes bytes{};
      encodeUser(user, bytes);
      expected.append(bytes.begin(), bytes.end());
      EXPECT_FALSE(writeRecord(temporary, user).failed());
    }
    EXPECT_EQ(dos::close(userFile), dos::kOk);
  }

  // The swap once USER.CTL is closed.
  dos::CommitEnd swap(const dos::File& userFile, TemporaryUserFile& temporary) {
    if (dos::FileFailure f = dos::finishWriting(temporary); f.failed()) return {f};
    return dos::commitReplacements({.readName = kUserFileName,
                                    .readAs = &userFile.identity,
                                    .keeping = &temporary,
                                    .backupName = kBackupUserFileName,
                                    .asideName = kAsideBackupUserFileName});
  }

  // What a rewriting run does with the user file: every record read from USER.CTL goes to the
  // temporary file, then USER.CTL is closed and the files swapped. Returns the swap's outcome and
  // leaves the bytes the new file must hold in `expected`.
  dos::CommitEnd rewrite(std::string& expected, const char* name = "USER.CTL") {
    dos::File userFile;
    TemporaryUserFile temporary;
    openFiles(userFile, temporary, name);
    copyRecords(userFile, temporary, expected);
    return swap(userFile, temporary);
  }
};

TEST_F(ReplacementTest, CreatingTheTemporaryFileReplacesALeftover) {
  writeWholeFile("$$USER!.CTL", "left by a run that stopped");
  TemporaryUserFile temporary;
  ASSERT_EQ(createTemporaryUserFile(temporary, ownFileModel(0600)), dos::kOk);
  ASSERT_EQ(dos::close(temporary.file), dos::kOk);

  EXPECT_EQ(readWholeFile("$$USER!.CTL"), "");
}

TEST_F(ReplacementTest, TemporaryFileThatCannotBeCreatedLeavesWhatIsInTheWay) {
  for (bool asDirectory : {true, false}) {
    SCOPED_TRACE(asDirectory ? "a directory of that name" : "a read-only file of that name");
    ScratchDirectory own;
    if (asDirectory) {
      std::filesystem::create_directory("$$USER!.CTL");
    } else {
      writeWholeFile("$$USER!.CTL", "read-only");
      ASSERT_EQ(chmod("$$USER!.CTL", 0444), 0);
    }
    TemporaryUserFile temporary;
    EXPECT_NE(createTemporaryUserFile(temporary, ownFileModel(0600)), dos::kOk);
    if (asDirectory) {
      EXPECT_TRUE(std::filesystem::is_directory("$$USER!.CTL"));
    } else {
      EXPECT_EQ(readWholeFile("$$USER!.CTL"), "read-only");
    }
  }
}

// A leftover that is a link, to the user file or to a file outside the board, is replaced as a
// link: the file it points to is never written.
TEST_F(ReplacementTest, LeftoverLinkIsRemovedWithoutTouchingItsTarget) {
  ScratchDirectory outside;
  const std::filesystem::path target = std::filesystem::current_path() / "PRECIOUS";
  writeWholeFile("PRECIOUS", "not the board's");
  ScratchDirectory board;
  writeWholeFile("USER.CTL", userFileBytes(2, 3));
  for (bool hardLink : {false, true}) {
    SCOPED_TRACE(hardLink ? "a hard link to USER.CTL" : "a symbolic link outside the board");
    std::filesystem::remove("$$USER!.CTL");
    if (hardLink) {
      std::filesystem::create_hard_link("USER.CTL", "$$USER!.CTL");
    } else {
      std::filesystem::create_symlink(target, "$$USER!.CTL");
    }
    TemporaryUserFile temporary;
    ASSERT_EQ(createTemporaryUserFile(temporary, ownFileModel(0600)), dos::kOk);
    ASSERT_EQ(dos::write(temporary.file, std::string_view("new")), dos::kOk);
    ASSERT_FALSE(dos::finishWriting(temporary).failed());

    EXPECT_FALSE(std::filesystem::is_symlink("$$USER!.CTL"));
    EXPECT_EQ(readWholeFile("$$USER!.CTL"), "new");
    EXPECT_EQ(readWholeFile("USER.CTL"), userFileBytes(2, 3));
    EXPECT_EQ(readWholeFile(target.string()), "not the board's");
  }
}

// The new user file has the user file's mode from its creation on, whatever the umask, so it is
// never readable by more accounts than the file it replaces.
TEST_F(ReplacementTest, NewUserFileTakesTheModeOfTheOldOne) {
  writeWholeFile("USER.CTL", userFileBytes(3, 7));
  ASSERT_EQ(chmod("USER.CTL", 0640), 0);
  const mode_t umaskBefore = umask(0);
  dos::File userFile;
  TemporaryUserFile temporary;
  openFiles(userFile, temporary);
  umask(umaskBefore);
  EXPECT_EQ(permissionBits("$$USER!.CTL"), 0640u);
  std::string rewritten;
  copyRecords(userFile, temporary, rewritten);
  ASSERT_FALSE(swap(userFile, temporary).failure.failed());
  EXPECT_EQ(permissionBits("USER.CTL"), 0640u);
}

// The board changed USER.CTL while the run read it: nothing is renamed, the board's file stays,
// so does the old backup, and the new file is dropped at the stop.
TEST_F(ReplacementTest, UserFileChangedDuringTheRunIsNotReplaced) {
  const struct {
    const char* label;
    void (*change)();
  } cases[] = {
      {"a record appended",
       [] { writeWholeFile("USER.CTL", readWholeFile("USER.CTL") + userFileBytes(1, 99)); }},
      {"a level changed in place",
       [] {
         std::string bytes = readWholeFile("USER.CTL");
         bytes[134] = 'Z';
         waitForTheNextFileTimeTick("USER.CTL");
         writeWholeFile("USER.CTL", bytes);
       }},
      {"replaced by another file",
       [] {
         writeWholeFile("OTHER", readWholeFile("USER.CTL"));
         std::filesystem::rename("OTHER", "USER.CTL");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDirectory own;
    writeWholeFile("USER.CTL", userFileBytes(4, 13));
    writeWholeFile("USER.OLX", "an older backup");
    dos::File userFile;
    TemporaryUserFile temporary;
    openFiles(userFile, temporary);
    std::string rewritten;
    copyRecords(userFile, temporary, rewritten);
    c.change();
    const std::string changed = readWholeFile("USER.CTL");

    const dos::CommitEnd end = swap(userFile, temporary);
    EXPECT_TRUE(end.readChanged);
    EXPECT_FALSE(end.failure.failed());
    dos::discardReplacement(temporary);
    EXPECT_EQ(readWholeFile("USER.CTL"), changed);
    EXPECT_EQ(readWholeFile("USER.OLX"), "an older backup");
    EXPECT_EQ(directoryEntries(), (std::set<std::string>{"USER.CTL", "USER.OLX"}));
  }
}

// A run that ends before the swap, killed or stopped, leaves only the empty "$$USER!.CTL" made at
// start-up: the records written so far, and the disk space reserved for them, go with it.
TEST_F(ReplacementTest, RunEndedBeforeTheSwapHoldsNoDiskSpace) {
  const int probe = open(".", O_TMPFILE | O_RDWR, 0600);
  if (probe < 0) GTEST_SKIP() << "this file system has no unnamed files: the new file is named";
  close(probe);
  writeWholeFile("USER.CTL", userFileBytes(4, 17));
  dos::File userFile;
  TemporaryUserFile temporary;
  openFiles(userFile, temporary);
  dos::reserveSpace(temporary.file, 64 * 1024 * 1024);
  std::string rewritten;
  copyRecords(userFile, temporary, rewritten);
  ASSERT_EQ(dos::flush(temporary.file), dos::kOk);
  // What the end of the process does to its descriptors.
  ASSERT_EQ(dos::close(temporary.file), dos::kOk);

  EXPECT_EQ(directoryEntries(), (std::set<std::string>{"$$USER!.CTL", "USER.CTL"}));
  struct stat status {};
  ASSERT_EQ(stat("$$USER!.CTL", &status), 0);
  EXPECT_EQ(status.st_size, 0);
  EXPECT_EQ(status.st_blocks, 0);
}

TEST_F(ReplacementTest, EveryRecordIsAppended) {
  const std::string old = userFileBytes(3, 5);
  writeWholeFile("USER.CTL", old);
  TemporaryUserFile temporary;
  ASSERT_EQ(createTemporaryUserFile(temporary, ownFileModel(0600)), dos::kOk);
  for (size_t i = 0; i < 3; ++i) {
    const auto* record = reinterpret_cast<const uint8_t*>(old.data() + i * kUserRecordSize);
    const UserRecord user =
        decodeUser(std::span<const uint8_t, kUserRecordSize>(record, kUserRecordSize));
    ASSERT_FALSE(writeRecord(temporary, user).failed());
  }
  ASSERT_FALSE(dos::finishWriting(temporary).failed());

  EXPECT_EQ(readWholeFile("$$USER!.CTL"), old);
}

TEST_F(ReplacementTest, SwapKeepsTheOldFileAsBackup) {
  const std::string old = userFileBytes(7, 11);
  writeWholeFile("USER.CTL", old);
  std::string rewritten;
  ASSERT_FALSE(rewrite(rewritten).failure.failed());

  EXPECT_EQ(readWholeFile("USER.OLX"), old);
  EXPECT_EQ(readWholeFile("USER.CTL"), rewritten);
  EXPECT_NE(rewritten, old);
  EXPECT_EQ(directoryEntries(), (std::set<std::string>{"USER.CTL", "USER.OLX"}));
}

TEST_F(ReplacementTest, TwoSwapsLeaveOnlyTheSecondBackup) {
  writeWholeFile("USER.CTL", userFileBytes(4, 21));
  std::string first;
  ASSERT_FALSE(rewrite(first).failure.failed());
  std::string second;
  ASSERT_FALSE(rewrite(second).failure.failed());

  EXPECT_EQ(readWholeFile("USER.OLX"), first);
  EXPECT_EQ(readWholeFile("USER.CTL"), second);
  EXPECT_EQ(directoryEntries(), (std::set<std::string>{"USER.CTL", "USER.OLX"}));
}

// The renamed files keep the spelling of the entries they stand in for: a board spelled in lower
// case stays so, and an older backup's spelling is kept.
TEST_F(ReplacementTest, SwappedFilesKeepTheBoardsSpelling) {
  const struct {
    const char* userFile;
    const char* oldBackup;  // nullptr: none
    std::set<std::string> after;
  } cases[] = {
      {"USER.CTL", "user.olx", {"USER.CTL", "user.olx"}},
      {"user.ctl", nullptr, {"user.ctl", "user.olx"}},
      {"User.Ctl", nullptr, {"User.Ctl", "User.Olx"}},
      {"user.ctl", "USER.OLX", {"user.ctl", "USER.OLX"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.userFile);
    ScratchDirectory own;
    const std::string old = userFileBytes(2, 31);
    writeWholeFile(c.userFile, old);
    if (c.oldBackup != nullptr) writeWholeFile(c.oldBackup, "an older backup");
    std::string rewritten;
    ASSERT_FALSE(rewrite(rewritten, "USER.CTL").failure.failed());

    EXPECT_EQ(directoryEntries(), c.after);
    EXPECT_EQ(readWholeFile(dos::resolveName("USER.OLX")), old);
    EXPECT_EQ(readWholeFile(dos::resolveName("USER.CTL")), rewritten);
  }
}

// A backup that cannot go: the swap stops before anything is renamed, the backup kept, and no
// copy of either user file is lost.
struct BlockedCase {
  const char* label;
  void (*block)();
  const char* stop;  // the failed-operation line
};

TEST_F(ReplacementTest, BackupThatCannotBeRemovedStopsTheSwapWithNothingLost) {
  const BlockedCase cases[] = {
      {"USER.OLX is a directory", [] { std::filesystem::create_directory("USER.OLX"); },
       "Runtime error 005 at erase USER.OLX."},
      {"USER.OLX is a symbolic link",
       [] { std::filesystem::create_symlink("ELSEWHERE", "USER.OLX"); },
       "Runtime error 005 at erase USER.OLX."},
      {"USER.OLX is read-only",
       [] {
         writeWholeFile("USER.OLX", "older backup");
         EXPECT_EQ(chmod("USER.OLX", 0444), 0);
       },
       "Runtime error 005 at erase USER.OLX."},
  };
  for (const BlockedCase& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDirectory own;
    const std::string old = userFileBytes(5, 41);
    writeWholeFile("USER.CTL", old);
    c.block();
    std::string rewritten;
    const dos::FileFailure failure = rewrite(rewritten).failure;
    EXPECT_EQ(failure.error, dos::kAccessDenied);
    EXPECT_EQ(stopLine(failure), c.stop);

    EXPECT_EQ(readWholeFile("USER.CTL"), old);
    EXPECT_EQ(readWholeFile("$$USER!.CTL"), rewritten);
    EXPECT_TRUE(std::filesystem::symlink_status("USER.OLX").type() !=
                std::filesystem::file_type::not_found);
    EXPECT_FALSE(std::filesystem::exists("$$USER!.OLX"));
  }
}

// A second entry that also means USER.CTL survives the first rename and blocks the second, and
// the undoing rename as well: the swap stops between its renames, which the README's recovery
// finishes.
TEST_F(ReplacementTest, FailedSecondRenameLeavesBackupAndCompleteNewFile) {
  const std::string old = userFileBytes(3, 51);
  writeWholeFile("USER.CTL", old);
  writeWholeFile("user.ctl", "another spelling");
  std::string rewritten;
  const dos::FileFailure failure = rewrite(rewritten).failure;
  EXPECT_EQ(failure.error, dos::kAccessDenied);
  EXPECT_EQ(stopLine(failure), "Runtime error 005 at rename $$USER!.CTL.");

  EXPECT_EQ(readWholeFile("USER.OLX"), old);
  EXPECT_EQ(readWholeFile("$$USER!.CTL"), rewritten);
  EXPECT_EQ(readWholeFile("user.ctl"), "another spelling");
  EXPECT_FALSE(std::filesystem::exists("USER.CTL"));
}

}  // namespace
}  // namespace skorv
