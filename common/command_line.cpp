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
  if (!usage.preview.empty()) text += " [--preview DIR]";
  text += "\n\n";
  text += usage.summary;
  if (usage.preview.empty()) {
    text += "\nIt takes no options: run it without any, in the board's main directory.\nSee ";
  } else {
    text += "\nRun it in the board's main directory.\n\n  --preview DIR  ";
    text += usage.preview;
    text += "\nSee ";
  }
  text += names.manual;
  text += " for its screens, files, messages and exit codes.\n";
  std::fputs(text.c_str(), stream);
}

}  // namespace

std::optional<int> answerArguments(int argc, const char* const* argv, const ProgramUsage& usage,
                                   ProgramArguments& arguments) {
  if (argc <= 1) return std::nullopt;
  const Names names = namesOf(usage);
  const std::string_view first = argv[1];
  if (!usage.preview.empty() && first == "--preview" && argc == 3 && argv[2][0] != '\0') {
    arguments.previewDirectory = argv[2];
    return std::nullopt;
  }
  if (argc == 2 && (first == "--help" || first == "-h")) {
    writeUsage(stdout, usage, names);
    return 0;
  }
  if (argc == 2 && first == "--version") {
    std::printf("%s %s\n", names.command.c_str(), SKORV_VERSION);
    return 0;
  }
  // The first argument is understood when it is the only one (the preview's, with its directory).
  const bool preview = !usage.preview.empty() && first == "--preview";
  const bool firstUnderstood = first == "--help" || first == "-h" || first == "--version";
  if (preview && argc == 2) {
    std::fprintf(stderr, "%s: --preview needs the directory to write in\n\n",
                 names.command.c_str());
  } else {
    const std::string_view unexpected = firstUnderstood ? std::string_view(argv[2])
                                        : preview       ? std::string_view(argv[argc > 3 ? 3 : 2])
                                                        : first;
    std::fprintf(stderr, "%s: unexpected argument '%.*s'\n\n", names.command.c_str(),
                 static_cast<int>(unexpected.size()), unexpected.data());
  }
  writeUsage(stderr, usage, names);
  return kExitUsage;
}

}  // namespace skorv
