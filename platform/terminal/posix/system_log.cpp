#include <syslog.h>

#include <string>

#include "platform/terminal/system_log.h"

namespace skorv {

void writeSystemLog(const char* identity, LogLevel level, std::string_view line) {
  openlog(identity, LOG_PID, LOG_USER);
  const std::string text(line);
  syslog(level == LogLevel::kError ? LOG_ERR : LOG_INFO, "%s", text.c_str());
  closelog();
}

}  // namespace skorv
