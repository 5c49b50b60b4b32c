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

}  // namespace skorv
