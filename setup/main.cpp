// install: the setup menu that writes the ratio rules to SKORV.cfg.
#include "common/console.h"
#include "platform/standard_descriptors.h"
#include "platform/terminal.h"
#include "setup/setup_program.h"

int main() {
  skorv::openClosedStandardDescriptors();
  skorv::Console console = skorv::makeConsole(skorv::openConsoleDevice());
  const int exitCode = skorv::runSetup(console);
  skorv::flushConsole(console);
  skorv::closeConsoleDevice(console.device);
  return exitCode;
}
