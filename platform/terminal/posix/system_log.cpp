#include <syslog.h>
#include <unistd.h>

#include <string>

#include "platform/terminal/system_log.h"

namespace skorv {

void writeSystemLog(const char* identity, LogLevel level, std::string_view line) {
  const bool alsoOnStandardError = level == LogLevel::kError && isatty(STDERR_FILENO) == 0;
  openlog(identity, LOG_PID | (alsoOnStandardError ? LOG_PERROR : 0), LOG_USER);
  const std::string text(line);
  syslog(level == LogLevel::kError ? LOG_ERR : LOG_INFO, "%s", text.c_str());
  closelog();
}

}  // namespace skorv
