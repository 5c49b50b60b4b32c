#include "common/command_line.h"

#include <cstdio>
#include <string>

#include "platform/terminal/process_system.h"

namespace skorv {
namespace {

// The program's name as the operator starts it, and where its manual is.
struct Names {
  std::string command;
  std::string manual;
};

Names namesOf(const ProgramUsage& usage) {
  if (programsAreExeFiles()) {
    return {std::string(usage.file) + ".exe", "the file " + std::string(usage.command) + ".txt"};
  }
  return {std::string(usage.command), "'man " + std::string(usage.command) + "'"};
}

void writeUsage(std::FILE* stream, const ProgramUsage& usage, const Names& names) {
  std::string text = "Usage: ";
  text += names.command;
  text += "\n\n";
  text += usage.summary;
  text += "\nIt takes no options: run it without any, in the board's main directory.\nSee ";
  text += names.manual;
  text += " for its screens, files, messages and exit codes.\n";
  std::fputs(text.c_str(), stream);
}

}  // namespace

std::optional<int> answerArguments(int argc, const char* const* argv, const ProgramUsage& usage) {
  if (argc <= 1) return std::nullopt;
  const Names names = namesOf(usage);
  const std::string_view first = argv[1];
  if (argc == 2 && (first == "--help" || first == "-h")) {
    writeUsage(stdout, usage, names);
    return 0;
  }
  if (argc == 2 && first == "--version") {
    std::printf("%s %s\n", names.command.c_str(), SKORV_VERSION);
    return 0;
  }
  // The first argument is understood when it is the only one.
  const bool firstUnderstood = first == "--help" || first == "-h" || first == "--version";
  const std::string_view unexpected = firstUnderstood ? std::string_view(argv[2]) : first;
  std::fprintf(stderr, "%s: unexpected argument '%.*s'\n\n", names.command.c_str(),
               static_cast<int>(unexpected.size()), unexpected.data());
  writeUsage(stderr, usage, names);
  return kExitUsage;
}

}  // namespace skorv
