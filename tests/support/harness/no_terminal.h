// Runs a program with no controlling terminal, the way cron runs it: a new session without a
// terminal, standard input from given bytes (or /dev/null), standard output and error captured.
#pragma once

#include <optional>
#include <string>

#include "tests/support/harness/program_process.h"

namespace e2e {

struct NoTerminalRun {
  ExitStatus status;  // kTimedOut when the program still ran at the timeout (it is then killed)
  std::string out;
  std::string err;
  std::string error;  // why the program could not be started; empty when it ran
};

// Runs the program to its end or the timeout. `input` nullopt reads /dev/null.
NoTerminalRun runWithoutTerminal(const ChildOptions& options,
                                 const std::optional<std::string>& input, Milliseconds timeout);

}  // namespace e2e
