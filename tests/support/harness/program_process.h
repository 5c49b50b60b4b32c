// Starting a test's child program: its options, the clean environment it gets, the wait for its
// end with a deadline, and the path of a program the build made.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using Milliseconds = std::chrono::milliseconds;

// How a child ended, as a test compares it.
struct ExitStatus {
  enum class Kind { kExited, kSignalled, kTimedOut };
  Kind kind = Kind::kTimedOut;
  int value = 0;  // the exit code, or the signal number
  friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};

constexpr ExitStatus exitedWith(int code) {
  return {ExitStatus::Kind::kExited, code};
}
constexpr ExitStatus killedBy(int signal) {
  return {ExitStatus::Kind::kSignalled, signal};
}
// "exit 1", "signal 2 (Interrupt)", "still running"; also how gtest prints an ExitStatus.
std::string describe(const ExitStatus& status);
void PrintTo(const ExitStatus& status, std::ostream* os);

struct ChildOptions {
  std::filesystem::path program{};         // absolute path
  std::vector<std::string> arguments{};    // after argv[0], which is the program's file name
  std::filesystem::path directory{};       // the child's working directory
  std::vector<std::string> environment{};  // NAME=VALUE entries added to the clean environment
  // RLIMIT_FSIZE for the child, with SIGXFSZ ignored, so a write past it fails as on a full disk.
  std::optional<off_t> fileSizeLimitBytes{};
};

// The path of a program at the top of the build tree ("skorv", "install").
std::filesystem::path builtProgram(const std::string& name);

// The child's environment is TERM=xterm-256color, PATH, HOME (its directory), the sanitizer
// options of the test's own environment and `environment`; nothing else.
// Everything the child needs, prepared before fork so that the child calls only
// async-signal-safe functions.
struct PreparedExec {
  std::string path;
  std::vector<std::string> strings;  // argv entries, then envp entries
  std::vector<char*> argv;
  std::vector<char*> envp;
  std::string directory;
  std::optional<off_t> fileSizeLimitBytes;
};
PreparedExec prepareExec(const ChildOptions& options);

// In the forked child, after its standard streams are set: default signal dispositions and an
// empty signal mask, the file size limit, every other descriptor closed except `errorPipe`
// (close-on-exec), the working directory, then exec. On failure writes errno to `errorPipe` and
// ends the child with 127. Never returns.
[[noreturn]] void execPrepared(const PreparedExec& exec, int errorPipe);

// In the parent: reads the child's exec report from the read end of the error pipe and closes it.
// Returns 0 when the exec succeeded, else the child's errno.
int readExecError(int errorPipeReadEnd);

// Reaps the child if it has ended; nullopt while it runs.
std::optional<ExitStatus> reapIfEnded(pid_t pid);
// Kills the child (SIGKILL) and reaps it.
void killAndReap(pid_t pid);

}  // namespace e2e
