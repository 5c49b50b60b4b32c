#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/terminal/system_log.h"

namespace skorv {
namespace {

std::wstring wide(std::string_view text) {
  // The line is ASCII: each byte is its character.
  return std::wstring(text.begin(), text.end());
}

// The entry of an abnormal end, made ready before (see prepareAbnormalEndLog).
struct Prepared {
  std::string identity;
  std::string prefix;
};
Prepared* prepared = nullptr;

}  // namespace

// The event source is not registered (that takes an administrator and a message file): Event
// Viewer then shows the line after a remark that the event's description is missing.
void writeSystemLog(const char* identity, LogLevel level, std::string_view line) {
  if (level == LogLevel::kError && _isatty(2) == 0) {
    std::fprintf(stderr, "%s: %.*s\n", identity, static_cast<int>(line.size()), line.data());
  }
  const std::wstring source = wide(identity);
  const HANDLE log = RegisterEventSourceW(nullptr, source.c_str());
  if (log == nullptr) return;
  const std::wstring text = wide(line);
  const wchar_t* strings[] = {text.c_str()};
  ReportEventW(log, level == LogLevel::kError ? EVENTLOG_ERROR_TYPE : EVENTLOG_INFORMATION_TYPE, 0,
               0, nullptr, 1, 0, strings, nullptr);
  DeregisterEventSource(log);
}

void prepareAbnormalEndLog(const char* identity, std::string_view prefix) {
  static Prepared entry;
  entry = Prepared{identity, std::string(prefix)};
  prepared = &entry;
}

// On Windows an abnormal end runs in the program's own flow (memory that ran out, an internal
// error), not in a signal handler: the entry is written as any other, from what was kept.
void sendAbnormalEndLog(std::string_view outcome) {
  if (prepared == nullptr) return;
  const std::string line = prepared->prefix + std::string(outcome);
  writeSystemLog(prepared->identity.c_str(), LogLevel::kError, line);
}

}  // namespace skorv
