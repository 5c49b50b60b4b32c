// The ratio run from start to exit: load the configuration, open the files, walk the user file
// once in file order, close or swap the files.
#pragma once

#include "common/config_record.h"
#include "common/console.h"
#include "common/user_record.h"
#include "platform/dos_file.h"
#include "platform/graphics.h"

namespace skorv {

// What the run owns from start-up to exit.
struct RunContext {
  Console& console;
  ConfigRecord config;
  dos::File userFile;
  UserRecord user;             // the current record, reused from record to record
  bool rewriteActive = false;  // either automatic mode is on: the user file is rewritten
  gfx::Graphics graphics;      // the graphics facility, not open until the title
};

// Runs skorv in the current directory and returns the program's exit code.
int runSkorv(Console& console);

}  // namespace skorv
