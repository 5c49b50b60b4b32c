// What the DOS files promise on every system, run on each: read-only files, directories in the
// place of a file, another name of a guarded file, the identity that a change alters, the swap of
// an open user file, and the board lock. What only one system has is tested in its own folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/dos/directory_lock.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/file_replacement.h"
#include "platform/dos/run_stamp.h"
#include "tests/platform/dos_operations.h"
#include "tests/support/raw_files_test.h"

namespace dos {
namespace {

namespace fs = std::filesystem;

class DosContract : public test_support::RawFilesTest {};

// A file without any write permission (the read-only attribute on Windows) is read, and never
// written, truncated or erased (nor found free to go), by root too.
TEST_F(DosContract, AReadOnlyFileIsReadButNeverWrittenTruncatedOrErased) {
  const std::pair<Operation, Error> cases[] = {
      {kOpenExisting, kAccessDenied},   {kReplace, kAccessDenied},
      {kCreateFresh, kAccessDenied},    {kErase, kAccessDenied},
      {kCheckRemovable, kAccessDenied}, {kOpenForReading, kOk},
  };
  for (const std::string spelling : {"USER.CTL", "user.ctl"}) {
    for (const auto& [operation, expected] : cases) {
      putReadOnly(spelling, "held users");
      EXPECT_EQ(operation.run(), expected) << operation.what << " on " << spelling;
      EXPECT_EQ(text(spelling), "held users") << operation.what << " on " << spelling;
      fs::permissions(spelling, fs::perms::owner_write, fs::perm_options::add);
      fs::remove(spelling);
    }
  }
  putReadOnly("USER.CTL", "held users");
  File f;
  ASSERT_EQ(openForReading(f, "USER.CTL"), kOk);
  EXPECT_EQ(f.identity.mode & 0222u, 0u);
  EXPECT_EQ(close(f), kOk);
}

TEST_F(DosContract, ADirectoryInPlaceOfAFileIsAccessDenied) {
  for (const std::string spelling : {"USER.CTL", "user.ctl"}) {
    ASSERT_TRUE(fs::create_directory(spelling));
    for (const Operation& operation :
         {kOpenExisting, kOpenForReading, kReplace, kCreateFresh, kErase, kCheckRemovable}) {
      EXPECT_EQ(operation.run(), kAccessDenied) << operation.what << " on " << spelling;
    }
    EXPECT_EQ(listing(), std::vector<std::string>{spelling});
    fs::remove(spelling);
  }
}

// Replacing an output that is a guarded file under another name (a hard link) is refused before
// anything is made; any other file is replaced.
TEST_F(DosContract, AnotherNameOfAGuardedFileIsNotTruncated) {
  put("USER.CTL", "users");
  fs::create_hard_link("USER.CTL", "HARD.RPT");
  FileIdentity user;
  FileIdentity other;
  ASSERT_EQ(identityOf("USER.CTL", user), kOk);
  ASSERT_EQ(identityOf("HARD.RPT", other), kOk);
  EXPECT_TRUE(sameFile(user, other));
  for (const char* name : {"HARD.RPT", "USER.CTL"}) {
    Replacement refused;
    EXPECT_EQ(beginReplacement(refused, name, "$$NEW.RPT", std::span(&user, 1)), kAccessDenied)
        << name;
    EXPECT_EQ(refused.file.fd, -1) << name;
  }
  EXPECT_EQ(text("USER.CTL"), "users");
  EXPECT_FALSE(fs::exists("$$NEW.RPT"));
  Replacement created;
  ASSERT_EQ(beginReplacement(created, "OTHER.RPT", "$$NEW.RPT", std::span(&user, 1)), kOk);
  EXPECT_EQ(close(created.file), kOk);
  EXPECT_FALSE(putInPlace(created).failed());
  FileIdentity third;
  ASSERT_EQ(identityOf("OTHER.RPT", third), kOk);
  EXPECT_FALSE(sameFile(user, third));
}

TEST_F(DosContract, TheIdentityChangesWithTheFile) {
  put("USER.CTL", "users");
  File f;
  ASSERT_EQ(openExisting(f, "USER.CTL"), kOk);
  FileIdentity now;
  ASSERT_EQ(identityOf("USER.CTL", now), kOk);
  EXPECT_TRUE(unchangedSince(now, f.identity));
  EXPECT_EQ(f.identity.size, 5u);
  // Another program writes the file while the run has it open.
  put("USER.CTL", "users and one more");
  ASSERT_EQ(identityOf("USER.CTL", now), kOk);
  EXPECT_TRUE(sameFile(now, f.identity));
  EXPECT_FALSE(unchangedSince(now, f.identity));
  EXPECT_EQ(close(f), kOk);
  EXPECT_EQ(identityOf("MISSING", now), kFileNotFound);
}

// The swap of a rewriting run, USER.CTL still open: renamed to the backup, the new file renamed
// into its place, and a rename never replaces.
TEST_F(DosContract, AnOpenUserFileIsRenamedAndTheNewOneTakesItsName) {
  put("USER.CTL", "old");
  File user;
  ASSERT_EQ(openExisting(user, "USER.CTL"), kOk);
  File fresh;
  ASSERT_EQ(createFresh(fresh, "$$USER!.CTL"), kOk);
  ASSERT_EQ(write(fresh, "new"), kOk);
  ASSERT_EQ(sync(fresh), kOk);
  ASSERT_EQ(close(fresh), kOk);
  EXPECT_EQ(renameNoReplace("USER.CTL", "USER.OLX"), kOk);
  EXPECT_EQ(renameNoReplace("$$USER!.CTL", "USER.CTL"), kOk);
  EXPECT_EQ(close(user), kOk);
  EXPECT_EQ(text("USER.OLX"), "old");
  EXPECT_EQ(text("USER.CTL"), "new");
  EXPECT_EQ(renameNoReplace("USER.CTL", "USER.OLX"), kAccessDenied);
  EXPECT_EQ(text("USER.OLX"), "old");
}

TEST_F(DosContract, ABoardIsLockedAgainstASecondRunUntilTheFirstLetsGo) {
  {
    DirectoryLock first;
    ASSERT_EQ(lockCurrentDirectory(first), LockResult::kLocked);
    // The lock file names this run.
    RunStamp named;
    ASSERT_TRUE(parseStampLine(text(kLockFileName), named)) << text(kLockFileName);
    EXPECT_EQ(named.pid, thisRunStamp().pid);
    DirectoryLock second;
    EXPECT_EQ(lockCurrentDirectory(second), LockResult::kHeldElsewhere);
    EXPECT_EQ(second.held, -1);
    EXPECT_EQ(second.holder.known, HolderKnown::kNamed);
    EXPECT_EQ(second.holder.stamp.pid, named.pid);
  }
  EXPECT_FALSE(fs::exists(kLockFileName));
  DirectoryLock again;
  EXPECT_EQ(lockCurrentDirectory(again), LockResult::kLocked);
}

// This run's own stamp with one field changed, as a lock file left on the board holds it.
std::string stampWith(std::string RunStamp::*field, const std::string& value) {
  RunStamp stamp = thisRunStamp();
  stamp.*field = value;
  return stampLine(stamp);
}

// A lock file found on the board: one of a run this machine can tell is gone (this very pid,
// another start time: a pid used again) is taken over; any other keeps the board, untouched.
TEST_F(DosContract, ALockFileLeftOnTheBoardIsTakenOnlyFromARunThatIsGone) {
  const struct {
    const char* what;
    std::string line;
    bool taken;
  } cases[] = {
      {"a pid used again", stampWith(&RunStamp::started, "1"), true},
      {"this run itself", stampLine(thisRunStamp()), false},
      {"another machine's", stampWith(&RunStamp::machine, "another-machine"), false},
      {"another boot's", stampWith(&RunStamp::boot, "1"), false},
      {"another system's", stampWith(&RunStamp::system, "vms"), false},
      {"a malformed one", "skorv pid=12\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put(kLockFileName, c.line);
    {
      DirectoryLock lock;
      EXPECT_EQ(lockCurrentDirectory(lock),
                c.taken ? LockResult::kLocked : LockResult::kHeldElsewhere);
      EXPECT_EQ(text(kLockFileName) == c.line, !c.taken);
    }
    EXPECT_EQ(fs::exists(kLockFileName), !c.taken);
    fs::remove(kLockFileName);
  }
}

// The lock file taken from the run while it holds the board: it is no longer the run's, which
// leaves the other file where it is.
TEST_F(DosContract, ALockFileReplacedUnderTheRunIsNoLongerItsOwn) {
  std::string line;
  {
    DirectoryLock lock;
    ASSERT_EQ(lockCurrentDirectory(lock), LockResult::kLocked);
    EXPECT_TRUE(lockStillHeld(lock));
    line = text(kLockFileName);
    put("SKORV.NEW", line);
    std::error_code error;
    fs::rename("SKORV.NEW", kLockFileName, error);
    if (error) {
      // Windows keeps a lock file held open from being replaced at all.
      EXPECT_TRUE(lockStillHeld(lock));
      fs::remove("SKORV.NEW");
      return;
    }
    EXPECT_FALSE(lockStillHeld(lock));
  }
  EXPECT_EQ(text(kLockFileName), line);
}

}  // namespace
}  // namespace dos
