// The colour bulletin as a caller's terminal shows it: a run's SKORV.cbs, its bytes interpreted by
// a terminal (tools/screen_picture_terminal.h).
#pragma once

#include <string>

#include "platform/screen/console_device.h"

namespace skorv {

// The terminal's screen, or why there is none (`error` empty on success).
struct BulletinScreen {
  Screen screen;
  std::string error;
};

// Shows the SKORV.cbs of the current directory (a run's) on a cleared terminal. Fails when it
// cannot be read.
BulletinScreen shownColourBulletin();

}  // namespace skorv
