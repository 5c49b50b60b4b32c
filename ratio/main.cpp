// skorv: the nightly ratio run over the board's user file.
#include "common/console.h"
#include "platform/process_start.h"
#include "platform/terminal.h"
#include "ratio/run_driver.h"

int main() {
  skorv::startProcess();
  skorv::Console console = skorv::makeConsole(skorv::openConsoleDevice());
  const int exitCode = skorv::runSkorv(console);
  skorv::flushConsole(console);
  skorv::closeConsoleDevice(console.device);
  return exitCode;
}
