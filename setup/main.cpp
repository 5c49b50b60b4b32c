// install: the setup menu that writes the ratio rules to SKORV.cfg.
#include <optional>

#include "common/command_line.h"
#include "common/console.h"
#include "platform/terminal/process_start.h"
#include "platform/terminal/terminal.h"
#include "setup/setup_program.h"

namespace {

constexpr skorv::ProgramUsage kUsage{
    "skorv-install",
    "The setup menu of skorv: it shows the ratio rules of a GT board and writes them to\n"
    "SKORV.CFG, which skorv reads.\n",
    "man skorv-install"};

}  // namespace

int main(int argc, char** argv) {
  skorv::startProcess();
  if (const std::optional<int> answered = skorv::answerArguments(argc, argv, kUsage)) {
    return *answered;
  }
  skorv::Console console = skorv::makeConsole(skorv::openConsoleDevice());
  const int exitCode = skorv::runSetup(console);
  skorv::flushConsole(console);
  skorv::closeConsoleDevice(console.device);
  return exitCode;
}
