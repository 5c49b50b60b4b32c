#include "common/program_entry.h"

#include <optional>

#include "common/board_checks.h"
#include "platform/terminal/process_start.h"
#include "platform/terminal/terminal.h"

namespace skorv {

int runProgram(int argc, char** argv, const ProgramUsage& usage, bool logsEveryStop,
               int (*run)(Console& console, RunLog& log, const ProgramArguments& arguments)) {
  startProcess();
  ProgramArguments arguments;
  if (const std::optional<int> answered = answerArguments(argc, argv, usage, arguments)) {
    return *answered;
  }
  Console console = makeConsole(openConsoleDevice());
  RunLog log{.everyStop = logsEveryStop, .line = {}};
  const std::string identity(usage.command);
  prepareAbnormalEndLine(identity.c_str(), log);
  // Nothing of the board is touched before the run acts as the board's own account.
  const Outcome owner = actAsBoardOwner(console);
  const int exitCode = owner.stops() ? owner.exitCode : run(console, log, arguments);
  flushConsole(console);
  closeConsoleDevice(console.device);
  sendRunLog(identity.c_str(), log, console, exitCode);
  return exitCode;
}

}  // namespace skorv
