// The colour bulletin as a caller's terminal shows it: written by the bulletin writer, its bytes
// interpreted by a terminal (tools/screen_picture_terminal.h).
#pragma once

#include <string>
#include <vector>

#include "common/config_record.h"
#include "common/user_record.h"
#include "platform/screen/console_device.h"

namespace skorv {

// The terminal's screen, or why there is none (`error` empty on success).
struct BulletinScreen {
  Screen screen;
  std::string error;
};

// Writes the bulletins over `users` with `config` into the current directory, as a run does
// (SKORV.bbs and SKORV.cbs, replacing them), and shows SKORV.cbs on a cleared terminal. Fails when
// the writer stops or SKORV.cbs cannot be read back.
BulletinScreen colourBulletinScreen(const std::vector<UserRecord>& users,
                                    const ConfigRecord& config);

// Shows the SKORV.cbs of the current directory (a run's) on a cleared terminal. Fails when it
// cannot be read.
BulletinScreen shownColourBulletin();

}  // namespace skorv
