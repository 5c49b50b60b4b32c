#include "platform/dos/board_account.h"

namespace dos {

// Windows gives a process no other account's identity without that account's password: a run
// acts as the account that started it, whose rights the board's access list already weighs.
BoardAccount actAsBoardAccount() {
  return {};
}

}  // namespace dos
