// install: the setup menu that writes the ratio rules to SKORV.cfg.
#include "common/console.h"
#include "platform/process_start.h"
#include "platform/terminal.h"
#include "setup/setup_program.h"

int main() {
  skorv::startProcess();
  skorv::Console console = skorv::makeConsole(skorv::openConsoleDevice());
  const int exitCode = skorv::runSetup(console);
  skorv::flushConsole(console);
  skorv::closeConsoleDevice(console.device);
  return exitCode;
}
