// What every abnormal end does before the process goes, whatever ended it (a signal, memory that
// ran out, an internal error): the run's temporaries not yet put in place are removed, and the
// run's line goes to the system log, as a run that stops of itself leaves them.
#pragma once

#include <string_view>

namespace skorv {

// Removes the temporaries (dos::removeTemporariesAtAbnormalEnd) and sends "stopped with exit
// code N: WHAT; nothing was replaced" (or, once the run had begun to put its files in place,
// "...; it had begun to put its new files in place") to the log prepared for it. Only the first
// call acts. Async-signal-safe on POSIX.
void recordAbnormalEnd(std::string_view what, int exitCode);

}  // namespace skorv
