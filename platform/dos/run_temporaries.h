// The temporaries a run has made and not yet put in place, for an abnormal end to remove: a
// signal that ends the program, or memory that ran out, ends it without returning through the
// run, and would otherwise leave them behind, holding disk space. The replacement routine notes
// each temporary it makes and forgets it once it is put in place or dropped; once a swap has
// begun the temporaries are the new files and are kept.
//
// The record is process-wide, like the signal bits, and read by signal handlers: noting and
// forgetting happen in the run's own flow, the removal in a handler.
#pragma once

#include <string_view>

#include "platform/dos/dos_file.h"

namespace dos {

// Notes the file at `path` (a name in the current directory, or a path) as a temporary of this
// run: the file with `identity`, removed at an abnormal end while that is still the file there.
// A path too long to note, or more temporaries than a run makes, is not noted.
void noteTemporary(std::string_view path, const FileIdentity& identity);
// Forgets the temporary at `path`: put in place, or dropped by the run itself.
void forgetTemporary(std::string_view path);
// From now on nothing is removed at an abnormal end: the run has begun to put its files in place.
void keepTemporaries();
// True once keepTemporaries was called.
bool temporariesKept();
// Notes the run's lock file, removed at any abnormal end while it is still that file, kept
// temporaries or not: the board is no longer held once the process goes. Forgotten when the run
// removes it itself.
void noteLockFile(std::string_view path, const FileIdentity& identity);
void forgetLockFile();
// Removes every noted temporary that is still the file noted, unless they are kept, then the lock
// file (async-signal-safe). Nothing is reported.
void removeTemporariesAtAbnormalEnd();

// The system's part (posix/, windows/): removes the entry at `path` when it is still the file on
// `device` with `inode`, a link as a link (async-signal-safe on POSIX).
void removeIfStillTheFile(const char* path, uint64_t device, uint64_t inode);

}  // namespace dos
