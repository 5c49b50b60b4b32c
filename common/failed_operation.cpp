// The failed-operation stop: the runtime error line and the operation's error number.
#include <string>

#include "common/board_checks.h"
#include "common/console.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/failure_reasons.h"
#include "platform/dos/file_failure.h"

namespace skorv {

Outcome failedOperation(Console& console, int error, std::string_view operation,
                        std::string_view file) {
  std::string location(operation);
  location += ' ';
  location += file;
  flushConsole(console);
  const std::string line = dos::runtimeErrorLine(error, location);
  writeLine(console, line);
  flushConsole(console);
  // The log says what the system said of it.
  console.stopCause = line + " (" + dos::systemReason(error) + ")";
  // A Ctrl-Break acted on instead of writing the line ends the program as a break.
  if (console.broken) return breakOutcome(console);
  return Outcome::exit(error);
}

namespace {

// A stop of a board shared with another program: its line, then its exit code.
Outcome stopSharing(Console& console, std::string line, int exitCode) {
  flushConsole(console);
  writeLine(console, line);
  flushConsole(console);
  if (console.broken) return breakOutcome(console);
  return Outcome::exit(exitCode);
}

}  // namespace

Outcome stopOn(Console& console, const dos::FileFailure& failure) {
  if (!failure.failed()) return Outcome::proceed();
  if (failure.error == dos::kNotOwnFile) {
    return stopSharing(console,
                       failure.file + " is no longer the file this run wrote: nothing was replaced",
                       kExitNotOwnFile);
  }
  if (failure.error == dos::kFileInUse) {
    return stopSharing(
        console,
        failure.file + " is open in another program (another run at work?): nothing was done",
        kExitBoardBusy);
  }
  return failedOperation(console, failure.error, failure.operation, failure.file);
}

}  // namespace skorv
