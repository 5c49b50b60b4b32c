// The names made in a directory while a test watches it, as inotify reports them: what a program
// created there, even if it removed it again before it ended.
#pragma once

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

class CreatedNames {
 public:
  explicit CreatedNames(const std::filesystem::path& directory)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(inotify_add_watch(fd_, directory.c_str(), IN_CREATE), 0);
  }
  ~CreatedNames() { close(fd_); }
  CreatedNames(const CreatedNames&) = delete;
  CreatedNames& operator=(const CreatedNames&) = delete;

  // The names made since the last call (every event is queued once the maker ended).
  std::vector<std::string> taken() const {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return names;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0) names.emplace_back(event->name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }
  // True when an entry of the name was made since the last look.
  bool includes(const std::string& name) const {
    const std::vector<std::string> names = taken();
    return std::find(names.begin(), names.end(), name) != names.end();
  }

 private:
  int fd_;
};

}  // namespace e2e
