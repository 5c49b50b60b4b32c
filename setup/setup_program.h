// The setup program `install`: loads "SKORV.cfg", shows the menu, runs the option editors by key
// and ends by writing the file ('E', 'e') or without writing ('A', 'a').
#pragma once

#include "common/console.h"
#include "common/run_log.h"

namespace skorv {

// Runs the whole program on `console` and returns its exit code: 0 after writing or aborting,
// 255 after a Ctrl-Break, else the error number of the failed-operation stop. Writing the settings
// gives `log` its line.
int runSetup(Console& console, RunLog& log);

// Sets the whole screen as window and leaves "YOU HAVE ABORTED INSTALL PROGRAM" and
// "NO CHANGES WERE MADE............" on rows 23 and 24 in light grey; exit 0, nothing written.
Outcome abortSetup(Console& console);

}  // namespace skorv
