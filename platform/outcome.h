// The result of a step that may end the program: go on, or stop with an exit code whose message
// has already been shown. Only main ends the process.
#pragma once

namespace skorv {

struct [[nodiscard]] Outcome {
  int exitCode = -1;  // -1: go on

  static constexpr Outcome proceed() { return {}; }
  static constexpr Outcome exit(int code) { return Outcome{code}; }
  constexpr bool stops() const { return exitCode >= 0; }
};

}  // namespace skorv
