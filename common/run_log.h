// The one line a program leaves in the system log at its end, for the operator who reads next
// morning what became of the night's run: the board directory and the outcome in plain words.
#pragma once

#include <string>

#include "common/console.h"

namespace skorv {

struct RunLog {
  bool everyStop = false;  // a run that stops is logged too, by the last line on its screen
  std::string line;        // the program's own line for a run that went well; empty for none
};

// Sends the log's line for a run that ended with `exitCode`, or for a run that stopped without a
// line of its own, when everyStop, "stopped with exit code N: " and the stop's cause where the run
// gave one (console.stopCause), else the last line on the screen.
// The line starts with the board directory; any byte outside printable ASCII (an escape, a code
// page 437 character) is written as '?'.
void sendRunLog(const char* identity, const RunLog& log, const Console& console, int exitCode);

// Where every stop is logged, makes ready the line of an abnormal end (a signal, memory that ran
// out), which begins as sendRunLog's does and cannot be made once it happens.
void prepareAbnormalEndLine(const char* identity, const RunLog& log);

}  // namespace skorv
