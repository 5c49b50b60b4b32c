#include "common/run_log.h"

#include <filesystem>
#include <system_error>

#include "platform/terminal/system_log.h"

namespace skorv {
namespace {

std::string printable(std::string_view text) {
  std::string plain(text);
  for (char& c : plain) {
    if (c < ' ' || c > '~') c = '?';
  }
  return plain;
}

std::string boardDirectory() {
  std::error_code error;
  const std::filesystem::path directory = std::filesystem::current_path(error);
  return error ? std::string("(unknown directory)") : directory.string();
}

// The screen's line without the blanks around it, as the operator would quote it.
std::string_view trimmed(std::string_view line) {
  const size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

}  // namespace

void sendRunLog(const char* identity, const RunLog& log, const Console& console, int exitCode) {
  std::string outcome = log.line;
  if (exitCode != 0 || outcome.empty()) {
    if (!log.everyStop || exitCode == 0) return;
    outcome =
        "stopped with exit code " + std::to_string(exitCode) + ": " +
        (console.stopCause.empty() ? std::string(trimmed(console.lastLine)) : console.stopCause);
  }
  writeSystemLog(identity, exitCode == 0 ? LogLevel::kInformation : LogLevel::kError,
                 printable(boardDirectory() + ": " + outcome));
}

void prepareAbnormalEndLine(const char* identity, const RunLog& log) {
  if (log.everyStop) prepareAbnormalEndLog(identity, printable(boardDirectory() + ": "));
}

}  // namespace skorv
