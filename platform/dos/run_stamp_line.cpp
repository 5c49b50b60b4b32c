// A run's stamp as the one line of a lock file: the program, then "key=value" words, e.g.
// "skorv pid=1234 host=vm system=posix machine=... boot=... pidns=... started=... since=...".
#include <charconv>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dos/run_stamp.h"

namespace dos {
namespace {

constexpr size_t kLongestLine = 1024;

// A value as one word of printable ASCII: anything else, a space included, is '_'.
std::string word(std::string_view value) {
  if (value.empty()) return "-";
  std::string out(value);
  for (char& c : out) {
    if (c <= ' ' || c > '~') c = '_';
  }
  return out;
}

}  // namespace

std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  char text[32] = "-";
  if (const std::tm* utc = std::gmtime(&now); utc != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", utc);
  }
  return text;
}

std::string stampLine(const RunStamp& s) {
  std::string line = word(s.program);
  const std::pair<const char*, std::string> fields[] = {
      {"pid", std::to_string(s.pid)}, {"host", s.host},  {"system", s.system},
      {"machine", s.machine},         {"boot", s.boot},  {"pidns", s.pidSpace},
      {"started", s.started},         {"since", s.since}};
  for (const auto& [key, value] : fields) {
    line += ' ';
    line += key;
    line += '=';
    line += word(value);
  }
  line += '\n';
  return line;
}

bool parseStampLine(std::string_view text, RunStamp& stamp) {
  if (text.size() > kLongestLine || text.empty() || text.back() != '\n') return false;
  text.remove_suffix(1);
  if (text.find('\n') != std::string_view::npos) return false;
  RunStamp found;
  std::string pid;
  const std::pair<std::string_view, std::string*> fields[] = {{"pid", &pid},
                                                              {"host", &found.host},
                                                              {"system", &found.system},
                                                              {"machine", &found.machine},
                                                              {"boot", &found.boot},
                                                              {"pidns", &found.pidSpace},
                                                              {"started", &found.started},
                                                              {"since", &found.since}};
  size_t next = 0;
  bool first = true;
  while (next <= text.size()) {
    const size_t end = std::min(text.find(' ', next), text.size());
    const std::string_view token = text.substr(next, end - next);
    next = end + 1;
    if (token.empty()) return false;
    if (first) {
      found.program = std::string(token);
      first = false;
      continue;
    }
    const size_t equals = token.find('=');
    if (equals == std::string_view::npos || equals + 1 == token.size()) return false;
    const std::string_view key = token.substr(0, equals);
    bool known = false;
    for (const auto& [name, value] : fields) {
      if (name != key) continue;
      if (!value->empty()) return false;  // a field twice
      *value = std::string(token.substr(equals + 1));
      known = true;
    }
    if (!known) return false;
  }
  for (const auto& [name, value] : fields) {
    if (value->empty()) return false;
  }
  const auto [at, error] = std::from_chars(pid.data(), pid.data() + pid.size(), found.pid);
  if (error != std::errc() || at != pid.data() + pid.size() || found.pid == 0) return false;
  stamp = std::move(found);
  return true;
}

}  // namespace dos
