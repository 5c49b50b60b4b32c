#include "platform/dos/run_temporaries.h"

#include <atomic>
#include <cstring>

namespace dos {
namespace {

// A run makes at most five temporaries at once (the user file, two reports, two bulletins); the
// settings one.
constexpr size_t kMostTemporaries = 8;
constexpr size_t kLongestPath = 4096;

struct NotedTemporary {
  // Set last when noted, cleared first when forgotten: a handler reads only whole entries.
  std::atomic<bool> noted{false};
  char path[kLongestPath] = {};
  uint64_t device = 0;
  uint64_t inode = 0;
};

NotedTemporary temporaries[kMostTemporaries];
NotedTemporary lockFile;
std::atomic<bool> kept{false};

void note(NotedTemporary& t, std::string_view path, const FileIdentity& identity) {
  std::memcpy(t.path, path.data(), path.size());
  t.path[path.size()] = '\0';
  t.device = identity.device;
  t.inode = identity.inode;
  t.noted.store(true);
}

bool samePath(const NotedTemporary& t, std::string_view path) {
  return t.noted.load() && path.size() < kLongestPath && std::strlen(t.path) == path.size() &&
         std::memcmp(t.path, path.data(), path.size()) == 0;
}

}  // namespace

void noteTemporary(std::string_view path, const FileIdentity& identity) {
  if (path.empty() || path.size() >= kLongestPath) return;
  forgetTemporary(path);
  for (NotedTemporary& t : temporaries) {
    if (t.noted.load()) continue;
    note(t, path, identity);
    return;
  }
}

void noteLockFile(std::string_view path, const FileIdentity& identity) {
  lockFile.noted.store(false);
  if (path.empty() || path.size() >= kLongestPath) return;
  note(lockFile, path, identity);
}

void forgetLockFile() {
  lockFile.noted.store(false);
}

void forgetTemporary(std::string_view path) {
  for (NotedTemporary& t : temporaries) {
    if (samePath(t, path)) t.noted.store(false);
  }
}

void keepTemporaries() {
  kept.store(true);
}

bool temporariesKept() {
  return kept.load();
}

void removeTemporariesAtAbnormalEnd() {
  if (!kept.load()) {
    for (NotedTemporary& t : temporaries) {
      if (t.noted.load()) removeIfStillTheFile(t.path, t.device, t.inode);
    }
  }
  if (lockFile.noted.load()) removeIfStillTheFile(lockFile.path, lockFile.device, lockFile.inode);
}

}  // namespace dos
