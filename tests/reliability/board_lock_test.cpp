// The board's lock on a disk in memory, its primitives failing where a real disk's may: a run
// that could make no lock file holds the board only while no other run makes one.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/dos/directory_lock.h"
#include "tests/support/disks/faulty_file_system.h"
#include "tests/support/disks/memory_disk.h"

namespace dos {
namespace {

TEST(BoardLockInMemory, TheLockFileIsMadeAndRemovedAtTheEnd) {
  MemoryDisk disk;
  UseFileSystem use(disk);
  {
    DirectoryLock lock;
    ASSERT_EQ(lockCurrentDirectory(lock), LockResult::kLocked);
    ASSERT_EQ(disk.now().count(kLockFileName), 1u);
    EXPECT_EQ(disk.now().at(kLockFileName), lock.line);
    EXPECT_TRUE(lockStillHeld(lock));
  }
  EXPECT_EQ(disk.now().count(kLockFileName), 0u);
}

// The creation of the lock file fails (a full disk, a disk error): the run goes on without one,
// and its proof before the first rename fails once another run has made its own.
TEST(BoardLockInMemory, ARunWithoutALockFileLosesTheBoardToOneThatMadeIt) {
  // Which primitive call makes the lock file.
  size_t creation = 0;
  {
    MemoryDisk disk;
    FaultyFileSystem counted(disk);
    UseFileSystem use(counted);
    DirectoryLock lock;
    ASSERT_EQ(lockCurrentDirectory(lock), LockResult::kLocked);
    const auto& names = counted.names();
    creation =
        static_cast<size_t>(std::find(names.begin(), names.end(), "createPinned") - names.begin()) +
        1;
    ASSERT_LE(creation, names.size());
  }
  for (const Error error : {kDiskFull, kDeviceError, kTooManyOpenFiles}) {
    SCOPED_TRACE(error);
    MemoryDisk disk;
    FaultyFileSystem faulty(disk);
    faulty.failAt(creation, error);
    UseFileSystem use(faulty);
    DirectoryLock lock;
    ASSERT_EQ(lockCurrentDirectory(lock), LockResult::kLocked);
    EXPECT_EQ(lock.lockFile, -1);
    EXPECT_TRUE(lockStillHeld(lock));
    disk.put(kLockFileName, "skorv pid=1 another run's line\n");
    EXPECT_FALSE(lockStillHeld(lock));
  }
}

}  // namespace
}  // namespace dos
