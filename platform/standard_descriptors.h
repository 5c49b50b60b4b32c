// Descriptors 0, 1 and 2 that a caller left closed (a cron line's `>&- 2>&-`) are opened on
// /dev/null before anything else, so that no file the program opens later can take their place
// and receive its console text.
#pragma once

namespace skorv {

// Call first in main, before any file is opened. Nothing is reported: a descriptor that cannot
// be opened stays closed.
void openClosedStandardDescriptors();

}  // namespace skorv
