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

// Makes ready the entry of an abnormal end (a signal, memory that ran out), which cannot be made
// then: the identity and what begins the line ("/srv/gt: "). Until it is called, an abnormal end
// sends nothing.
void prepareAbnormalEndLog(const char* identity, std::string_view prefix);
// Writes the prepared beginning and `outcome` as an error entry, as writeSystemLog does, without
// allocating (async-signal-safe on POSIX).
void sendAbnormalEndLog(std::string_view outcome);

}  // namespace skorv
