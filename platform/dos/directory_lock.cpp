// The board's lock: the directory's own lock through the file system, then the lock file, made
// exclusively and judged by the run it names when one is found.
#include "platform/dos/directory_lock.h"

#include <string>

#include "platform/dos/file_system.h"
#include "platform/dos/run_temporaries.h"

namespace dos {
namespace {

// A lock file holds one short line: more is no lock file of this system.
constexpr size_t kLongestLockFile = 1024;
// A lock file found stale is removed and the lock asked for again; another run may do the same
// meanwhile and win, so that the next try finds its file.
constexpr int kTries = 3;

// The lock file's bytes through an open handle, up to one more than a lock file may hold.
Error readLockFile(int handle, std::string& text) {
  text.assign(kLongestLockFile + 1, '\0');
  size_t total = 0;
  while (total < text.size()) {
    size_t got = 0;
    if (const Error e = fileSystem().readAt(handle, reinterpret_cast<uint8_t*>(text.data()) + total,
                                            text.size() - total, total, got);
        e != kOk) {
      return e;
    }
    if (got == 0) break;
    total += got;
  }
  text.resize(total);
  return kOk;
}

Error writeLockFile(int handle, const std::string& line) {
  size_t total = 0;
  while (total < line.size()) {
    size_t written = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(line.data());
    if (const Error e =
            fileSystem().writeAt(handle, {bytes + total, line.size() - total}, total, written);
        e != kOk) {
      return e;
    }
    if (written == 0) return kDiskFull;
    total += written;
  }
  return kOk;
}

// The entry is still the very file `identity` names (a regular file, not a link to it).
bool entryIs(const std::string& entry, const FileIdentity& identity) {
  EntryStatus itself;
  EntryStatus reached;
  return fileSystem().lookUp(entry, false, itself) == kOk && itself.kind == EntryKind::kRegular &&
         fileSystem().lookUp(entry, true, reached) == kOk && sameFile(reached.identity, identity);
}

// The lock file present under `entry`, opened for reading: its text and identity.
struct Found {
  Error error = kOk;
  std::string text;
  FileIdentity identity;
};

Found readPresent(const std::string& entry) {
  Found found;
  OpenedFile opened;
  found.error = fileSystem().openRegular(entry, false, opened);
  if (found.error != kOk) return found;
  found.identity = opened.identity;
  found.error = readLockFile(opened.handle, found.text);
  (void)fileSystem().close(opened.handle);
  return found;
}

// What a present lock file says of its holder; true when it names a run that is gone, which the
// caller may then remove.
bool judge(const Found& found, LockHolder& holder) {
  if (found.error != kOk) {
    holder.known = HolderKnown::kUnreadable;
    return false;
  }
  if (!parseStampLine(found.text, holder.stamp)) {
    holder.known = HolderKnown::kMalformed;
    return false;
  }
  holder.known = HolderKnown::kNamed;
  return runIsGone(holder.stamp);
}

// Makes the lock file and writes this run's line in it. False when another run's is present
// (`lock.holder` says whose); true otherwise, with a file made unless none could be.
bool makeLockFile(DirectoryLock& lock) {
  const std::string entry = resolveName(kLockFileName);
  for (int tries = 0; tries < kTries; ++tries) {
    OpenedFile made;
    const Error e = fileSystem().createPinned(entry, made);
    if (e == kOk) {
      // Readable by every account that can read the board, so that each is told whose it is.
      (void)fileSystem().giveCreationMode(made.handle);
      const std::string line = stampLine(thisRunStamp());
      if (writeLockFile(made.handle, line) != kOk) {
        // Half a line would keep every later run out: the file goes again.
        (void)fileSystem().close(made.handle);
        if (entryIs(entry, made.identity)) (void)fileSystem().removeEntry(entry);
        return true;
      }
      lock.lockFile = made.handle;
      lock.identity = made.identity;
      lock.line = line;
      noteLockFile(entry, made.identity);
      lock.holder = {};
      return true;
    }
    EntryStatus present;
    const Error look = fileSystem().lookUp(entry, false, present);
    if (look == kFileNotFound) {
      // Gone since the creation failed: asked again. Never there: none can be made.
      if (e == kAccessDenied && tries + 1 < kTries) continue;
      return true;
    }
    if (look != kOk) {
      lock.holder.known = HolderKnown::kUnreadable;
      return false;
    }
    const Found found = readPresent(entry);
    if (found.error == kFileNotFound) continue;
    if (!judge(found, lock.holder)) return false;
    // The run it names is gone: its file goes, if it is still that very file.
    if (entryIs(entry, found.identity)) (void)fileSystem().removeEntry(entry);
  }
  // Every try lost to another run.
  return false;
}

// The holder another run's directory lock stands for, as far as its lock file says.
void readHolder(LockHolder& holder) {
  const std::string entry = resolveName(kLockFileName);
  EntryStatus present;
  if (fileSystem().lookUp(entry, false, present) != kOk) return;
  (void)judge(readPresent(entry), holder);
}

// The lock file under `entry` is still the one this run made, holding its line.
bool ownLockFile(const std::string& entry, const FileIdentity& identity, const std::string& line) {
  if (!entryIs(entry, identity)) return false;
  const Found found = readPresent(entry);
  return found.error == kOk && sameFile(found.identity, identity) && found.text == line;
}

}  // namespace

DirectoryLock::~DirectoryLock() {
  if (lockFile >= 0) {
    // Closed first: on Windows no one, this run included, may erase it while it is open.
    (void)fileSystem().close(lockFile);
    forgetLockFile();
    const std::string entry = resolveName(kLockFileName);
    if (ownLockFile(entry, identity, line)) (void)fileSystem().removeEntry(entry);
  }
  if (held >= 0) fileSystem().unlockDirectory(held);
}

LockResult lockCurrentDirectory(DirectoryLock& lock, LockFileUse use) {
  if (lock.held >= 0 || lock.lockFile >= 0) return LockResult::kLocked;
  const LockResult directory = fileSystem().lockDirectory(lock.held);
  if (directory == LockResult::kHeldElsewhere) {
    readHolder(lock.holder);
    return directory;
  }
  if (directory == LockResult::kDirectoryClosed) return directory;
  if (use == LockFileUse::kOnlyLook) {
    // A run that may make nothing in the board is kept out by a lock file it cannot tell is left
    // by a run that is gone; one it can is left where it is.
    const std::string entry = resolveName(kLockFileName);
    EntryStatus present;
    if (fileSystem().lookUp(entry, false, present) == kOk &&
        !judge(readPresent(entry), lock.holder)) {
      fileSystem().unlockDirectory(lock.held);
      lock.held = -1;
      return LockResult::kHeldElsewhere;
    }
    return directory;
  }
  if (!makeLockFile(lock)) {
    if (lock.held >= 0) fileSystem().unlockDirectory(lock.held);
    lock.held = -1;
    return LockResult::kHeldElsewhere;
  }
  return directory;
}

bool lockStillHeld(const DirectoryLock& lock) {
  const std::string entry = resolveName(kLockFileName);
  if (lock.lockFile >= 0) return ownLockFile(entry, lock.identity, lock.line);
  // Without a lock file of its own, the run holds the board only while no other run has made one.
  EntryStatus present;
  return fileSystem().lookUp(entry, false, present) == kFileNotFound;
}

}  // namespace dos
