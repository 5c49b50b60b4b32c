// One run at a time in a board directory: an exclusive lock on the directory itself, which no
// other process can hold at the same time and which ends with the process, however it ends. No
// lock file is made, so nothing is left behind.
#pragma once

#include <cstdint>

namespace dos {

// The lock on the current directory, held while this object lives.
struct DirectoryLock {
  intptr_t held = -1;  // what holds the lock: a descriptor, or a Windows handle

  DirectoryLock() = default;
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
};

enum class LockResult {
  kLocked,         // this process holds the directory now
  kHeldElsewhere,  // another process holds it: nothing is to be touched
  kUnsupported,    // the file system takes no locks (some network disks): none is held
};

// Takes the lock without waiting.
LockResult lockCurrentDirectory(DirectoryLock& lock);

}  // namespace dos
