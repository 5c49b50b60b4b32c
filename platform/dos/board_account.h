// A run acts only as the board's own account could. Started by root in a directory that another
// account owns, the process takes that account's identity (its user, its group and supplementary
// groups) before it touches a file of the board, so that it cannot open, write or create a file
// that account could not, and what it creates belongs to that account. Root in root's own board,
// and any other account, stay as they are.
#pragma once

#include <cstdint>

namespace dos {

struct BoardAccount {
  uint32_t owner = 0;  // the directory's owner
  int error = 0;       // the system's error when the identity could not be taken; 0 otherwise
};

// Takes on the identity of the current directory's owner where root runs in another account's
// directory. On failure `error` is set and the process is as it was: it must not go on.
BoardAccount actAsBoardAccount();

}  // namespace dos
