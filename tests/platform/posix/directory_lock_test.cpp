#include "platform/dos/directory_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/raw_files_test.h"

namespace dos {
namespace {

class DirectoryLockTest : public test_support::RawFilesTest {};

// The lock is the directory's, whoever else takes it: another process's flock blocks it, and the
// lock of a process that ends (killed or not) goes with it.
TEST_F(DirectoryLockTest, AnotherProcessHoldsItUntilItEnds) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = open(".", O_RDONLY | O_DIRECTORY);
    char byte = flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
    if (::write(ready[1], &byte, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(byte, 'y');
  {
    DirectoryLock lock;
    EXPECT_EQ(lockCurrentDirectory(lock), LockResult::kHeldElsewhere);
  }
  kill(child, SIGKILL);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  DirectoryLock lock;
  EXPECT_EQ(lockCurrentDirectory(lock), LockResult::kLocked);
}

}  // namespace
}  // namespace dos
