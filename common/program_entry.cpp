#include "common/program_entry.h"

#include <optional>

#include "common/board_checks.h"
#include "platform/terminal/process_start.h"
#include "platform/terminal/terminal.h"

namespace skorv {

int runProgram(int argc, char** argv, const ProgramUsage& usage, int (*run)(Console& console)) {
  startProcess();
  if (const std::optional<int> answered = answerArguments(argc, argv, usage)) return *answered;
  Console console = makeConsole(openConsoleDevice());
  // Nothing of the board is touched before the run acts as the board's own account.
  const Outcome owner = actAsBoardOwner(console);
  const int exitCode = owner.stops() ? owner.exitCode : run(console);
  flushConsole(console);
  closeConsoleDevice(console.device);
  return exitCode;
}

}  // namespace skorv
