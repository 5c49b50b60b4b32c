// The programs run without arguments; skorv also takes `--preview DIR`. Given any other
// argument, a program writes a short usage (or its version) and ends without touching a file or
// the terminal: what an operator who types `skorv --help` first expects, rather than a whole live
// run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace skorv {

struct ProgramUsage {
  std::string_view command;  // as the operator types it: "skorv", "skorv-install"; its manual's
  std::string_view file;     // the program's file without ".exe": "skorv", "install"
  std::string_view summary;  // what the program does, in a few lines ending in '\n'
  // What `--preview DIR` does, in a few lines ending in '\n'; empty for a program without it.
  std::string_view preview = {};
};

// What the run is given: a preview's directory, or nothing for the real run.
struct ProgramArguments {
  std::string previewDirectory;
};

// A code that no stop of either program ends with (2 would be "Runtime error 002").
inline constexpr int kExitUsage = 64;

// nullopt without arguments, or with `--preview DIR` for a program that takes it (DIR then in
// `arguments`): the program runs. Otherwise the exit code after the answer, the
// program named as the operator starts it (on Windows the file, "install.exe", whose manual is the
// text file "skorv-install.txt" beside it):
// "--help" or "-h", the usage on standard output and 0; "--version", "COMMAND VERSION" and 0;
// anything else, "COMMAND: unexpected argument 'ARGUMENT'" (the first one not understood) and the
// usage on standard error, and 64.
std::optional<int> answerArguments(int argc, const char* const* argv, const ProgramUsage& usage,
                                   ProgramArguments& arguments);

}  // namespace skorv
