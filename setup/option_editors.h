// The nine option editors of the setup menu. Each starts writing at the cursor the menu left
// (below the menu, in light blue), changes one or two fields of the working configuration and
// returns; the menu is then redrawn. None touches the configuration file.
//
// Each returns Outcome::exit(255) when a Ctrl-Break ended its line input (the field being read is
// then left as it was), else proceed.
#pragma once

#include "common/config_record.h"
#include "common/console.h"

namespace skorv {

// Option 1: 'F' becomes 'B'; any other kind, 'B' included, becomes 'F'. Writes nothing.
Outcome toggleRatioKind(Console& console, ConfigRecord& config);
// Option 2: asks for the free allowance; an invalid number shows " INVALID RESPONSE" and stores 0.
Outcome editFreeAllowance(Console& console, ConfigRecord& config);
// Option 3: asks for N of 1:N and stores its low 16 bits; an invalid number is refused as in
// option 2 and stores 0.
Outcome editRatioLimit(Console& console, ConfigRecord& config);
// Options 4 and 5: the flag becomes 0 if it was nonzero, else 1. Write nothing.
Outcome toggleAutoDowngrade(Console& console, ConfigRecord& config);
Outcome toggleAutoUpgrade(Console& console, ConfigRecord& config);
// Options 6 and 7: ask for the level while autoDowngrade is true; otherwise refuse with
// "        Automatic mode must be set true" and change nothing.
Outcome editDowngradeLevel(Console& console, ConfigRecord& config);
Outcome editReinstateLevel(Console& console, ConfigRecord& config);
// Option 8: toggles createBulletin and, when it became true, asks for the bulletin level.
Outcome toggleBulletin(Console& console, ConfigRecord& config);
// Option 9: asks for the level at and above which users are exempt from the ratio.
Outcome editExemptLevel(Console& console, ConfigRecord& config);

using OptionEditor = Outcome (*)(Console& console, ConfigRecord& config);

// The editor of a menu key '1' to '9'; nullptr for any other key.
OptionEditor optionEditorFor(uint8_t key);

}  // namespace skorv
