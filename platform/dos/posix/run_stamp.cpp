// A run's stamp on POSIX, from /proc where the system has it: the machine's id, the boot's, the
// pid namespace and the process's start time.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/dos/run_stamp.h"

namespace dos {
namespace {

constexpr char kSystem[] = "posix";

// The first line of a small system file, or "" when it cannot be read.
std::string firstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string hostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::string programName() {
  char path[PATH_MAX] = {};
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "skorv";
  const std::string whole(path, static_cast<size_t>(length));
  return whole.substr(whole.find_last_of('/') + 1);
}

// The process's state and start time (fields 3 and 22 of /proc/PID/stat, counted past the name,
// which may hold spaces and parentheses). False when there is no such process.
bool processState(const std::string& pid, char& state, std::string& started) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string whole;
  if (!std::getline(in, whole)) return false;
  const size_t name = whole.rfind(')');
  if (name == std::string::npos) return false;
  std::istringstream fields(whole.substr(name + 1));
  std::string field;
  fields >> state;
  for (int n = 4; n <= 22 && fields >> field; ++n) {
  }
  started = field;
  return !started.empty();
}

std::string pidSpace() {
  struct stat space {};
  if (::stat("/proc/self/ns/pid", &space) != 0) return "";
  return std::to_string(space.st_ino);
}

std::string orUnknown(std::string value) {
  return value.empty() ? "-" : value;
}

}  // namespace

RunStamp thisRunStamp() {
  RunStamp stamp;
  stamp.program = programName();
  stamp.pid = static_cast<uint64_t>(getpid());
  stamp.host = orUnknown(hostName());
  stamp.system = kSystem;
  std::string machine = firstLine("/etc/machine-id");
  stamp.machine = orUnknown(machine.empty() ? stamp.host : machine);
  stamp.boot = orUnknown(firstLine("/proc/sys/kernel/random/boot_id"));
  stamp.pidSpace = orUnknown(pidSpace());
  char state = 0;
  std::string started;
  (void)processState("self", state, started);
  stamp.started = orUnknown(started);
  stamp.since = utcNow();
  return stamp;
}

bool runIsGone(const RunStamp& holder) {
  const RunStamp self = thisRunStamp();
  for (const std::string& known : {self.boot, self.pidSpace, self.started, holder.started}) {
    if (known == "-") return false;
  }
  if (holder.system != self.system || holder.machine != self.machine || holder.boot != self.boot ||
      holder.pidSpace != self.pidSpace) {
    return false;
  }
  char state = 0;
  std::string started;
  if (!processState(std::to_string(holder.pid), state, started)) return true;
  // A process that has ended but is not yet waited for is gone as a run.
  return state == 'Z' || state == 'X' || started != holder.started;
}

}  // namespace dos
