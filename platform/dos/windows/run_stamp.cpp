// A run's stamp on Windows: the machine's MachineGuid (which wine makes once a prefix, so that a
// second prefix is a second machine), the time of the boot and the process's creation time.
#include <windows.h>

#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/dos/run_stamp.h"
#include "platform/dos/windows/system_files.h"

namespace dos {
namespace {

constexpr char kSystem[] = "windows";
// The boot's time is now less the time since it, which two readings tell a little apart.
constexpr uint64_t kBootLeewaySeconds = 2;
constexpr uint64_t kTicksPerSecond = 10'000'000;

uint64_t ticksOf(const FILETIME& time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

std::string machineGuid() {
  wchar_t guid[64] = {};
  DWORD size = sizeof guid;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", L"MachineGuid",
                   RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, guid, &size) != ERROR_SUCCESS) {
    return "-";
  }
  return narrowName(guid);
}

std::string hostName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &size)) return "-";
  return narrowName(name);
}

std::string programName() {
  wchar_t path[MAX_PATH] = {};
  if (GetModuleFileNameW(nullptr, path, MAX_PATH) == 0) return "skorv";
  const std::string whole = narrowName(path);
  return whole.substr(whole.find_last_of("\\/") + 1);
}

// The boot's time, in seconds since 1601.
uint64_t bootSeconds() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return (ticksOf(now) - GetTickCount64() * 10'000) / kTicksPerSecond;
}

// The creation time of the process, in 100 ns since 1601; 0 when it cannot be told.
uint64_t creationOf(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return ticksOf(created);
}

bool number(std::string_view text, uint64_t& value) {
  const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && at == text.data() + text.size();
}

}  // namespace

RunStamp thisRunStamp() {
  RunStamp stamp;
  stamp.program = programName();
  stamp.pid = GetCurrentProcessId();
  stamp.host = hostName();
  stamp.system = kSystem;
  stamp.machine = machineGuid();
  stamp.boot = std::to_string(bootSeconds());
  stamp.pidSpace = "-";
  const uint64_t created = creationOf(GetCurrentProcess());
  stamp.started = created == 0 ? "-" : std::to_string(created);
  stamp.since = utcNow();
  return stamp;
}

bool runIsGone(const RunStamp& holder) {
  const RunStamp self = thisRunStamp();
  uint64_t boot = 0;
  uint64_t started = 0;
  if (holder.system != self.system || self.machine == "-" || holder.machine != self.machine ||
      !number(holder.boot, boot) || !number(holder.started, started)) {
    return false;
  }
  const uint64_t ownBoot = bootSeconds();
  if ((boot > ownBoot ? boot - ownBoot : ownBoot - boot) > kBootLeewaySeconds) return false;
  if (holder.pid > MAXDWORD) return true;
  const HANDLE process =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(holder.pid));
  // No such process; one that may not be asked about is taken to run.
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD exitCode = 0;
  const bool running = GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE;
  const bool same = creationOf(process) == started;
  CloseHandle(process);
  return !running || !same;
}

}  // namespace dos
