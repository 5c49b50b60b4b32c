// What a multi-user host adds to a board directory, checked before either program touches a file:
// another run in the same directory, several entries that answer to one DOS name, and a file
// that is a symbolic link where the program would replace it. Each stops the program with one
// line and its own exit code.
#pragma once

#include <string_view>
#include <vector>

#include "common/console.h"
#include "platform/dos/directory_lock.h"
#include "platform/dos/file_replacement.h"

namespace skorv {

// The run cannot act as the board's accounts need: it cannot take the board owner's identity, or
// a new file cannot keep what the accounts of the file it replaces had.
inline constexpr int kExitAccountNotTaken = 71;
inline constexpr int kExitNotOwnFile = 74;
inline constexpr int kExitBoardBusy = 75;
inline constexpr int kExitAmbiguousName = 77;
inline constexpr int kExitLinkedFile = 78;
inline constexpr int kExitUserFileInUse = 79;

// Started by root, or by an account with a capability over files, in a directory that another
// account owns, acts as that account from here on, without any capability
// (dos::actAsBoardAccount). When its identity cannot be taken, or a capability stays: the line
// "Cannot act as the owner of this directory (user 1000): nothing was done" and exit 71.
Outcome actAsBoardOwner(Console& console);

// Takes the board's lock for as long as `lock` lives (dos::lockCurrentDirectory). Held by another
// run: the line "Another run of SKORV or INSTALL holds this directory: nothing was done", then,
// when its lock file tells, a second line naming the lock file and its holder and what to do when
// that run is gone, and exit 75. A directory this account cannot open to lock (one it may search
// but not read): its own line and exit 75. Several spellings of the lock file: exit 77. On a file
// system without locks of the directory the lock file alone holds it. A preview (`use` kOnlyLook)
// makes no lock file and stops the same way at another run's.
Outcome lockBoard(Console& console, dos::DirectoryLock& lock,
                  dos::LockFileUse use = dos::LockFileUse::kMake);

// Just before the first rename: the lock file is still this run's own. When it is not, the line
// "SKORV.LCK is no longer this run's own: nothing was replaced" and exit 75.
Outcome proveBoardLock(Console& console, const dos::DirectoryLock& lock);
// That stop, for a program that proved the lock itself (dos::lockStillHeld).
Outcome refuseLostLock(Console& console);

// Stops with exit 77 when more than one directory entry matches one of the names ignoring case
// (the first such name): "Several files answer to USER.CTL (USER.CTL, user.ctl): nothing was
// done". The directory is read once.
Outcome refuseAmbiguousNames(Console& console, const std::vector<std::string_view>& names);

// The stop for a file that would be replaced while it is a symbolic link: "USER.CTL is a symbolic
// link: it is not replaced, nothing was changed" and exit 78.
Outcome refuseLinkedFile(Console& console, std::string_view name);

// The stop for a file that another program has open so that the night's commit could not replace
// or erase it (nothing was renamed): "SKORV.RPT is open in another program: nothing was
// replaced", for USER.CTL "USER.CTL is open in another program (a board node?): nothing was
// replaced"; exit 79.
Outcome refuseHeldFile(Console& console, std::string_view name);

// The stop for a replacement whose new file cannot keep the owner and group of the file it
// replaces (dos::kOwnerNotKept): "The new USER.CTL cannot keep its owner (user 1000, group 1000):
// nothing was done" and exit 71.
Outcome refuseOwnerNotKept(Console& console, const dos::Replacement& replacement);

}  // namespace skorv
