// What either program does first in main, before it opens any file, so that no later failure can
// reach a board file or leave the terminal raw:
// - descriptors 0, 1 and 2 that a caller left closed (a cron line's `>&- 2>&-`) are opened on
//   /dev/null, so that no file the program opens later can take their place and receive its
//   console text;
// - SIGXFSZ is ignored: a write past a file size limit fails as on a full disk (101);
// - a failed allocation, an exception that escapes, std::terminate and abort restore the terminal
//   and end with one line: "Runtime error 008 at allocate memory." and exit code 8 when memory ran
//   out, "Internal error: the program stopped." and exit code 134 otherwise.
#pragma once

namespace skorv {

inline constexpr int kExitOutOfMemory = 8;
inline constexpr int kExitInternalError = 134;  // 128 + SIGABRT, as an abort would end

// Call first in main. Nothing is reported: a descriptor that cannot be opened stays closed.
void startProcess();

}  // namespace skorv
