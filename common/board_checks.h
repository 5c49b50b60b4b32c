// What a multi-user host adds to a board directory, checked before either program touches a file:
// another run in the same directory, several entries that answer to one DOS name, and a file
// that is a symbolic link where the program would replace it. Each stops the program with one
// line and its own exit code.
#pragma once

#include <string_view>
#include <vector>

#include "common/console.h"
#include "platform/dos/directory_lock.h"

namespace skorv {

inline constexpr int kExitAccountNotTaken = 71;
inline constexpr int kExitNotOwnFile = 74;
inline constexpr int kExitBoardBusy = 75;
inline constexpr int kExitAmbiguousName = 77;
inline constexpr int kExitLinkedFile = 78;
inline constexpr int kExitUserFileInUse = 79;

// Started by root in a directory that another account owns, acts as that account from here on
// (dos::actAsBoardAccount). When its identity cannot be taken: the line "Cannot act as the owner
// of this directory (user 1000): nothing was done" and exit 71.
Outcome actAsBoardOwner(Console& console);

// Takes the board's lock for as long as `lock` lives. Held by another run: the line "Another run
// of SKORV or INSTALL holds this directory: nothing was done" and exit 75. On a file system
// without locks the program goes on unlocked.
Outcome lockBoard(Console& console, dos::DirectoryLock& lock);

// Stops with exit 77 when more than one directory entry matches one of the names ignoring case
// (the first such name): "Several files answer to USER.CTL (USER.CTL, user.ctl): nothing was
// done". The directory is read once.
Outcome refuseAmbiguousNames(Console& console, const std::vector<std::string_view>& names);

// The stop for a file that would be replaced while it is a symbolic link: "USER.CTL is a symbolic
// link: it is not replaced, nothing was changed" and exit 78.
Outcome refuseLinkedFile(Console& console, std::string_view name);

}  // namespace skorv
