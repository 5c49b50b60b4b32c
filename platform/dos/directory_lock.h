// One run at a time in a board directory, from any view of it and from any machine that shares
// it: a lock file, SKORV.LCK, made exclusively in the directory and naming the run that holds it,
// beside a lock of the directory itself that goes with the process however it ends (an flock,
// or on Windows a named mutex), which keeps out every run on this machine under whatever path.
//
// The lock file is what every view and every machine meets: a run that finds one stops, unless it
// was written by a run of this same system on this same machine, boot and pid namespace that is
// gone (killed outright), when it is removed and the lock taken. The run removes its own at its
// end, only while the entry is still that very file; before its first rename it proves that it
// still holds it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos/dos_file.h"
#include "platform/dos/lock_result.h"
#include "platform/dos/run_stamp.h"

namespace dos {

inline constexpr char kLockFileName[] = "SKORV.LCK";

// What a run that was kept out found in the lock file.
enum class HolderKnown {
  kNone,        // no lock file: the directory's own lock is held
  kNamed,       // a run is named (`stamp`)
  kUnreadable,  // a lock file that cannot be read, or is no regular file
  kMalformed,   // a lock file that names no run
};

struct LockHolder {
  HolderKnown known = HolderKnown::kNone;
  RunStamp stamp;
};

// The lock on the current directory, held while this object lives.
struct DirectoryLock {
  intptr_t held = -1;     // what holds the directory's lock: a descriptor, or a Windows handle
  int lockFile = -1;      // the lock file this run made, open while it holds it
  FileIdentity identity;  // of that file
  std::string line;       // what this run wrote in it
  LockHolder holder;      // when kept out: the run that holds the board

  DirectoryLock() = default;
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
};

// Whether a run makes the lock file, or (a preview, which makes nothing in the board) only looks
// for another run's: one present that this machine cannot tell is left by a run that is gone keeps
// it out, and the directory's own lock is taken as ever.
enum class LockFileUse { kMake, kOnlyLook };

// Takes the lock without waiting: the directory's lock, then the lock file (kHeldElsewhere: the
// run that holds it is in `holder`). kLocked or
// kUnsupported (the directory's lock alone missing) when this run holds the board. A lock file
// that cannot be made or written (a full disk, a disk error, a directory this account may create
// nothing in) is not made, its half-made file removed: the run goes on and fails where it would
// have, and holds the board only while no other run makes one (lockStillHeld).
LockResult lockCurrentDirectory(DirectoryLock& lock, LockFileUse use = LockFileUse::kMake);

// True when the lock file this run made is still in place, the same file holding the same line;
// for a run that could make none, when there is none. Called just before the first rename.
bool lockStillHeld(const DirectoryLock& lock);

}  // namespace dos
