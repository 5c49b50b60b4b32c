// What both programs' main does: sets the process up, answers a command-line argument, or runs
// the program on the console of this terminal (or of plain standard output) and closes it.
#pragma once

#include "common/command_line.h"
#include "common/console.h"

namespace skorv {

// Returns the exit code of `run`, or of answering the arguments when there are any.
int runProgram(int argc, char** argv, const ProgramUsage& usage, int (*run)(Console& console));

}  // namespace skorv
