// What both programs' main does: sets the process up, answers a command-line argument, or runs
// the program on the console of this terminal (or of plain standard output) and closes it.
#pragma once

#include "common/command_line.h"
#include "common/console.h"
#include "common/run_log.h"

namespace skorv {

// Returns the exit code of `run`, or of answering the arguments when there are any. A run's end
// goes to the system log under the usage's command name as `run` sets it up: every stop when
// `logsEveryStop`, and the line `run` gives.
int runProgram(int argc, char** argv, const ProgramUsage& usage, bool logsEveryStop,
               int (*run)(Console& console, RunLog& log, const ProgramArguments& arguments));

}  // namespace skorv
