#include <windows.h>

#include <csignal>
#include <cstdlib>

#include "platform/terminal/process_start.h"
#include "platform/terminal/process_system.h"

namespace skorv {
namespace {

void onAbort(int) {
  endAbnormally(kInternalErrorLine, kExitInternalError);
}

}  // namespace

bool programsAreExeFiles() {
  return true;
}

void prepareProcess() {
  // A drive without a disk, or a file that cannot be opened, is an error number for the program
  // to report, never a dialog box that waits for someone to click it. An abort is one line.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX | SEM_NOGPFAULTERRORBOX);
  std::signal(SIGABRT, onAbort);
}

}  // namespace skorv
