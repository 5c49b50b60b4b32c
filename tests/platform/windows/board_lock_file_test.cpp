// The board's lock file on Windows: while a run holds it no other process may erase or replace
// it, yet every one may read whose it is.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/dos/directory_lock.h"
#include "platform/dos/run_stamp.h"
#include "tests/support/raw_files_test.h"

namespace dos {
namespace {

class BoardLockFile : public test_support::RawFilesTest {};

TEST_F(BoardLockFile, IsReadButNeitherErasedNorReplacedWhileHeld) {
  {
    DirectoryLock lock;
    ASSERT_EQ(lockCurrentDirectory(lock), LockResult::kLocked);
    RunStamp named;
    EXPECT_TRUE(parseStampLine(text(kLockFileName), named));
    EXPECT_EQ(named.system, "windows");
    EXPECT_FALSE(DeleteFileW(L"SKORV.LCK"));
    put("SKORV.NEW", "another run's line\n");
    EXPECT_FALSE(MoveFileExW(L"SKORV.NEW", L"SKORV.LCK", MOVEFILE_REPLACE_EXISTING));
    EXPECT_TRUE(lockStillHeld(lock));
  }
  // Its end lets it go and removes it.
  EXPECT_EQ(GetFileAttributesW(L"SKORV.LCK"), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace dos
