// What each system does for the start and the abnormal end of a process (posix/, windows/).
#pragma once

#include <string_view>

namespace skorv {

// The line of an abort or an exception that ended the program.
inline constexpr std::string_view kInternalErrorLine = "Internal error: the program stopped.";

// The system's part of startProcess (see process_start.h): standard descriptors, the signals and
// events a run outlives, and abort.
void prepareProcess();

// True where the programs are files the operator starts by their names ("install.exe") and their
// manuals are text files beside them (Windows); false where they are installed commands with
// manual pages.
bool programsAreExeFiles();

// Ends the process at once from anywhere, a signal handler included: restores the terminal
// (without blocking), writes the line on it (or on standard output without one) and exits with
// the code. Buffered file data is not written, as at any stop.
[[noreturn]] void endAbnormally(std::string_view line, int exitCode);

}  // namespace skorv
