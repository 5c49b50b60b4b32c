// How taking a lock ended: the lock of the board directory, or a file held alone (openAlone).
#pragma once

namespace dos {

enum class LockResult {
  kLocked,           // this process holds the directory (or the file) now
  kHeldElsewhere,    // another run (or process) holds it: nothing is to be touched
  kUnsupported,      // the file system takes no such locks: the lock file alone holds the board
  kDirectoryClosed,  // the directory cannot be opened to be locked (not readable): none is held
};

}  // namespace dos
