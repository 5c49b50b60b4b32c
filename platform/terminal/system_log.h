// The system's log, where a program run by cron or a timer leaves what became of it: syslog(3)
// on Linux (identity as given, facility user), the Application event log on Windows.
#pragma once

#include <string_view>

namespace skorv {

enum class LogLevel { kInformation, kError };

// Writes the line as one entry. An error also goes to standard error when that is no terminal
// (a cron job's output, which cron mails), so that it reaches someone where the log is not read.
// Nothing is reported: a system without a log loses the line.
void writeSystemLog(const char* identity, LogLevel level, std::string_view line);

}  // namespace skorv
