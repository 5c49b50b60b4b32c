// A run acts only as the board's own account could. Started by root in a directory that another
// account owns, the process takes that account's identity (its user, its group and supplementary
// groups) before it touches a file of the board, then gives up every capability, so that it cannot
// open, write or create a file that account could not, and what it creates belongs to that
// account. An account that holds a capability over files (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH,
// CAP_FOWNER, CAP_FSETID, CAP_CHOWN, CAP_SETUID, CAP_SETGID) does the same where it can (it holds
// CAP_SETUID and CAP_SETGID), and only gives up its capabilities in its own directory. Root in
// root's own board, and any other account, stay as they are.
#pragma once

#include <cstdint>

namespace dos {

struct BoardAccount {
  uint32_t owner = 0;  // the directory's owner
  int error = 0;       // the system's error when the identity could not be taken; 0 otherwise
};

// Takes on the identity of the current directory's owner where root, or an account with a
// capability over files, runs in another account's directory, and gives up every capability. On
// failure (an identity or a capability that could not be given up, checked once set) `error` is
// set and the process must not go on: it has touched no file, but may hold part of the identity.
BoardAccount actAsBoardAccount();

}  // namespace dos
