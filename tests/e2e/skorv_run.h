// A whole run of the real skorv in a pseudo-terminal: how it ended and what it left on the screen.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <optional>

#include "tests/support/harness/board_dir.h"
#include "tests/support/harness/pty_session.h"

namespace e2e {

struct FinishedRun {
  ExitStatus status;
  ScreenSnapshot screen;
};

// Runs skorv in the board directory until it ends, optionally under a file size limit (SIGXFSZ
// ignored, so a write past it fails as on a full disk).
inline FinishedRun runSkorvIn(const BoardDir& board,
                              std::optional<off_t> fileSizeLimit = std::nullopt) {
  PtyStart start = startPty({.program = builtProgram("skorv"),
                             .directory = board.path,
                             .fileSizeLimitBytes = fileSizeLimit});
  if (!start.session) {
    ADD_FAILURE() << start.error;
    return {};
  }
  const ExitStatus status = waitForExit(*start.session, kProgramTimeout);
  return {status, snapshot(*start.session)};
}

}  // namespace e2e
