// The configuration file of the setup program, "SKORV.cfg": loaded once at start-up, written
// whole when the operator leaves the menu with 'E'.
#pragma once

#include "common/board_files.h"
#include "common/config_record.h"
#include "common/console.h"

namespace skorv {

// Replaces `config` with the first record of "SKORV.cfg" when the file opens for reading and
// writing; otherwise (missing, read-only, ...) leaves it alone. A file shorter than a record: the
// failed-operation stop with 100.
Outcome loadSettings(Console& console, ConfigRecord& config);

// Stores `config` as the only record of "SKORV.cfg", never leaving a short file, while holding
// the board's lock (held by another run: its line and exit 75). Where creating "SKORV.cfg" would
// be refused (a read-only file, a directory or another file that is not a regular one of that
// name, any case) it stops with 5; a symbolic link of that name stops with its line and exit 78.
// Otherwise the record is written and synced to a fresh "SKORV.$$$" with the owner, group and
// mode of the file it replaces, and renamed over "SKORV.cfg", which keeps the existing entry's
// spelling. Any failure is the failed-operation stop with its
// error number, the old file whole and the temporary file removed. On success: the whole screen
// as window, the cursor at (1, 23), nothing written, exit 0.
Outcome writeSettings(Console& console, const ConfigRecord& config);

}  // namespace skorv
