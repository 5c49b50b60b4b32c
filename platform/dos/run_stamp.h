// What names a run in the board's lock file, and whether the run a lock file names is gone, as
// far as this machine can tell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dos {

// A run, as its lock file names it. The fields past the host are what tell, on the machine that
// reads them, whether that run can be judged from there: the system that wrote them, the
// machine (/etc/machine-id, or Windows' MachineGuid), its boot, the pid namespace (POSIX) and the
// process's start time, so that a pid used again is not taken for the run.
struct RunStamp {
  std::string program;
  uint64_t pid = 0;
  std::string host;
  std::string system;  // "posix" or "windows"
  std::string machine;
  std::string boot;
  std::string pidSpace;
  std::string started;
  std::string since;  // when the run took the lock, UTC: "2027-01-02T19:04:05Z"
};

// This process's stamp, taken now (each system's own, in run_stamp.cpp of its folder). A field
// that cannot be known is "-".
RunStamp thisRunStamp();

// True only when `holder` was written by this same system on this same machine, boot and pid
// namespace, and its process is gone or is another one under the same pid. False when it may
// still run, or cannot be judged from here.
bool runIsGone(const RunStamp& holder);

// Now, UTC, as `since` holds it.
std::string utcNow();

// The one line of a lock file, its line end included.
std::string stampLine(const RunStamp& stamp);
// Reads a lock file's contents; false for anything that is not one such line.
bool parseStampLine(std::string_view text, RunStamp& stamp);

}  // namespace dos
