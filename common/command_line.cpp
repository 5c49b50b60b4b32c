#include "common/command_line.h"

#include <cstdio>
#include <string>

namespace skorv {
namespace {

void writeUsage(std::FILE* stream, const ProgramUsage& usage) {
  std::string text = "Usage: ";
  text += usage.command;
  text += "\n\n";
  text += usage.summary;
  text += "\nIt takes no options: run it without any, in the board's main directory.\nSee '";
  text += usage.manual;
  text += "' for its screens, files, messages and exit codes.\n";
  std::fputs(text.c_str(), stream);
}

}  // namespace

std::optional<int> answerArguments(int argc, const char* const* argv, const ProgramUsage& usage) {
  if (argc <= 1) return std::nullopt;
  const std::string_view first = argv[1];
  if (argc == 2 && (first == "--help" || first == "-h")) {
    writeUsage(stdout, usage);
    return 0;
  }
  if (argc == 2 && first == "--version") {
    std::printf("%.*s %s\n", static_cast<int>(usage.command.size()), usage.command.data(),
                SKORV_VERSION);
    return 0;
  }
  // The first argument is understood when it is the only one.
  const bool firstUnderstood = first == "--help" || first == "-h" || first == "--version";
  const std::string_view unexpected = firstUnderstood ? std::string_view(argv[2]) : first;
  std::fprintf(stderr, "%.*s: unexpected argument '%.*s'\n\n",
               static_cast<int>(usage.command.size()), usage.command.data(),
               static_cast<int>(unexpected.size()), unexpected.data());
  writeUsage(stderr, usage);
  return kExitUsage;
}

}  // namespace skorv
