// Child processes for the tests of the console device: one whose controlling terminal is a new
// pseudo-terminal, one without any. The child reports what it saw on a pipe, since it cannot use
// the test framework itself.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace skorv {

struct Child {
  pid_t pid = -1;
  int master = -1;         // the pseudo-terminal's master side, or -1
  int report = -1;         // read end of the child's report pipe
  std::string output;      // what the child wrote to its terminal so far
  std::string reportText;  // what it reported so far
};

// Runs `body(reportFd)` in a child process whose controlling terminal is a new pseudo-terminal of
// the given size; the child exits with what body returns.
Child startOnTerminal(const std::function<int(int report)>& body, int columns = 80, int rows = 25);
// Runs `body(reportFd)` in a child process in a new session without a controlling terminal, its
// standard input reading `input` and its standard output going to Child::output.
Child startWithoutTerminal(const std::function<int(int report)>& body, std::string_view input);

// Collects terminal output and report text until the report holds `text` (true) or five seconds
// pass (false).
bool awaitReport(Child& child, std::string_view text);
// Collects terminal output and report text until the output from byte `from` on holds `text`
// (true) or five seconds pass (false).
bool awaitOutput(Child& child, std::string_view text, size_t from = 0);
// Collects everything until the child has ended and returns its wait status.
int awaitExit(Child& child);

// For the child: writes `text` to the report pipe.
void report(int reportFd, std::string_view text);

// For the child, first of all: stops until the parent traces it with the function below.
void stopForTracing();
// Places a Ctrl-C exactly between a wait for input and the read that follows it. The child, which
// called stopForTracing, runs until its first wait for input (ppoll); `typed` is typed then, so
// that the wait ends with it there to read. Before the read, Ctrl-C is typed, and the child goes
// on untraced only once the terminal has discarded its unread input and the SIGINT is pending for
// it. False, with `why`, when the child did not get there within five seconds.
bool typeCtrlCBetweenWaitAndRead(Child& child, std::string_view typed, std::string& why);

}  // namespace skorv
