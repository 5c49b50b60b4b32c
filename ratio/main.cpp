// skorv: the nightly ratio run over the board's user file.
#include "common/console.h"
#include "platform/standard_descriptors.h"
#include "platform/terminal.h"
#include "ratio/run_driver.h"

int main() {
  skorv::openClosedStandardDescriptors();
  skorv::Console console = skorv::makeConsole(skorv::openConsoleDevice());
  const int exitCode = skorv::runSkorv(console);
  skorv::flushConsole(console);
  skorv::closeConsoleDevice(console.device);
  return exitCode;
}
