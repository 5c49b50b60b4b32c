// The DOS files on Windows' own means: attributes, devices, file identities, share modes and the
// board lock.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/dos/directory_lock.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/windows/system_files.h"
#include "tests/support/raw_files_test.h"

namespace dos {
namespace {

TEST(WindowsErrors, MapOntoTheDosNumbers) {
  const std::pair<DWORD, Error> cases[] = {
      {ERROR_SUCCESS, kOk},
      {ERROR_FILE_NOT_FOUND, kFileNotFound},
      {ERROR_PATH_NOT_FOUND, kPathNotFound},
      {ERROR_INVALID_NAME, kPathNotFound},
      {ERROR_TOO_MANY_OPEN_FILES, kTooManyOpenFiles},
      {ERROR_ACCESS_DENIED, kAccessDenied},
      {ERROR_SHARING_VIOLATION, kAccessDenied},
      {ERROR_LOCK_VIOLATION, kAccessDenied},
      {ERROR_ALREADY_EXISTS, kAccessDenied},
      {ERROR_FILE_EXISTS, kAccessDenied},
      {ERROR_DISK_FULL, kDiskFull},
      {ERROR_HANDLE_DISK_FULL, kDiskFull},
      {1295, kDiskFull},  // a disk quota reached
      {ERROR_INVALID_HANDLE, kFileNotOpen},
      {ERROR_NOT_READY, kDriveNotReady},
      {ERROR_SEEK, kSeekError},
      {ERROR_CRC, kDeviceError},
  };
  for (const auto& [code, expected] : cases) EXPECT_EQ(fromWindowsError(code), expected) << code;
}

class WindowsFiles : public test_support::RawFilesTest {};

TEST_F(WindowsFiles, AReadOnlyFileIsReadButNeverWrittenTruncatedOrErased) {
  putReadOnly("USER.CTL", "users");
  File f;
  EXPECT_EQ(openExisting(f, "USER.CTL"), kAccessDenied);
  EXPECT_EQ(create(f, "USER.CTL"), kAccessDenied);
  EXPECT_EQ(createFresh(f, "USER.CTL"), kAccessDenied);
  EXPECT_EQ(erase("USER.CTL"), kAccessDenied);
  ASSERT_EQ(openForReading(f, "USER.CTL"), kOk);
  EXPECT_EQ(f.identity.mode, 0444u);
  EXPECT_EQ(close(f), kOk);
  EXPECT_EQ(text("USER.CTL"), "users");
}

TEST_F(WindowsFiles, DevicesAndDirectoriesAreRefused) {
  ASSERT_TRUE(CreateDirectoryW(L"SKORV.RPT", nullptr));
  File f;
  for (const char* name : {"NUL", "SKORV.RPT"}) {
    EXPECT_EQ(openExisting(f, name), kAccessDenied) << name;
    EXPECT_EQ(create(f, name), kAccessDenied) << name;
    EXPECT_EQ(f.fd, -1) << name;
  }
}

TEST_F(WindowsFiles, AnotherNameOfAGuardedFileIsNotTruncated) {
  put("USER.CTL", "users");
  ASSERT_TRUE(CreateHardLinkW(L"SKORV.BBS", L"USER.CTL", nullptr));
  FileIdentity user;
  FileIdentity other;
  ASSERT_EQ(identityOf("USER.CTL", user), kOk);
  ASSERT_EQ(identityOf("SKORV.BBS", other), kOk);
  EXPECT_TRUE(sameFile(user, other));
  File f;
  EXPECT_EQ(create(f, "SKORV.BBS", std::span(&user, 1)), kAccessDenied);
  EXPECT_EQ(text("USER.CTL"), "users");
  put("SKORV.CBS", "other");
  FileIdentity third;
  ASSERT_EQ(identityOf("SKORV.CBS", third), kOk);
  EXPECT_FALSE(sameFile(user, third));
}

TEST_F(WindowsFiles, AChangeUnderTheRunChangesTheIdentity) {
  put("USER.CTL", "users");
  File f;
  ASSERT_EQ(openExisting(f, "USER.CTL"), kOk);
  FileIdentity now;
  ASSERT_EQ(identityOf("USER.CTL", now), kOk);
  EXPECT_TRUE(unchangedSince(now, f.identity));
  // Another program writes the file while the run has it open.
  Sleep(20);
  put("USER.CTL", "changed");
  ASSERT_EQ(identityOf("USER.CTL", now), kOk);
  EXPECT_FALSE(unchangedSince(now, f.identity));
  EXPECT_EQ(close(f), kOk);
}

TEST_F(WindowsFiles, AnOpenUserFileIsRenamedAndTheNewOneTakesItsName) {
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

TEST_F(WindowsFiles, NoFileLivesWithoutANameSoTheNamedOneIsUsed) {
  File f;
  EXPECT_FALSE(createUnnamed(f, "$$USER!.CTL"));
  EXPECT_EQ(f.fd, -1);
  EXPECT_EQ(listing(), std::vector<std::string>{});
}

TEST_F(WindowsFiles, ABoardIsLockedAgainstASecondRunUntilTheFirstEnds) {
  {
    DirectoryLock first;
    ASSERT_EQ(lockCurrentDirectory(first), LockResult::kLocked);
    DirectoryLock second;
    EXPECT_EQ(lockCurrentDirectory(second), LockResult::kHeldElsewhere);
    EXPECT_EQ(second.held, -1);
  }
  DirectoryLock again;
  EXPECT_EQ(lockCurrentDirectory(again), LockResult::kLocked);
}

}  // namespace
}  // namespace dos
