// The result of a step that may end the program: go on, or stop with an exit code whose message
// has already been shown. Only main ends the process.
#pragma once

namespace skorv {

struct [[nodiscard]] Outcome {
  bool stop = false;  // the program ends now
  int exitCode = 0;   // the code it ends with, when it stops

  static constexpr Outcome proceed() { return {}; }
  static constexpr Outcome exit(int code) { return Outcome{true, code}; }
  constexpr bool stops() const { return stop; }
};

}  // namespace skorv
