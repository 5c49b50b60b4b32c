#include "platform/dos/replacement_commit.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/run_temporaries.h"

namespace dos {
namespace {

void addDistinct(std::vector<std::string>& directories, const std::string& directory) {
  if (std::find(directories.begin(), directories.end(), directory) == directories.end()) {
    directories.push_back(directory);
  }
}

// Syncs each of the directories; the first failure.
FileFailure syncDirectories(const std::vector<std::string>& directories) {
  for (const std::string& directory : directories) {
    if (FileFailure f = failureOf(syncDirectory(directory), "sync", "directory"); f.failed()) {
      return f;
    }
  }
  return {};
}

// A failed step of a new file, named as the program names it, or the temporary when its name
// holds another file.
FileFailure stepFailure(Error error, std::string_view operation, const Replacement& replacement) {
  return failureOf(error, operation,
                   error == kNotOwnFile ? std::string_view(replacement.temporaryName)
                                        : std::string_view(replacement.file.name));
}

// A file a rename will replace or erase, checked that it can go. False when it is absent.
// A refusal: another program holds it (`held`), or it cannot go (the failure of `operation`).
bool present(CommitEnd& end, std::string_view path, std::string_view operation,
             std::string_view name) {
  const Error e = checkRemovable(path);
  if (e == kFileInUse) {
    end.held = std::string(name);
  } else if (e != kOk && e != kFileNotFound) {
    end.failure = failureOf(e, operation, name);
  }
  return e == kOk;
}

bool refused(const CommitEnd& end) {
  return end.failure.failed() || end.readChanged || !end.held.empty();
}

// The read file as the night read it: unchanged since `readAs`, and when it is kept, open in no
// other program and held alone in `old` (another program's open of it then waits until the renames
// are done, where the system can tell). An error reading its state is a failure, not a change.
void checkRead(const NightCommit& night, File& old, CommitEnd& end) {
  const std::string entry =
      night.keeping != nullptr ? night.keeping->target : resolveName(night.readName);
  Error e = kOk;
  if (night.keeping != nullptr) {
    LockResult alone = LockResult::kUnsupported;
    e = openAlone(old, entry, alone);
    if (e == kOk) {
      end.readChanged = !unchangedSince(old.identity, *night.readAs);
      return;
    }
  }
  FileIdentity now;
  if (e == kOk || e == kFileInUse) {
    const Error state = identityOf(entry, now);
    if (state != kOk && state != kFileNotFound) {
      end.failure = failureOf(state, "open", night.readName);
      return;
    }
    end.readChanged = state == kFileNotFound || !unchangedSince(now, *night.readAs);
    // Changed as well as held: that says more.
    if (e == kFileInUse && !end.readChanged) end.held = std::string(night.readName);
    return;
  }
  if (e == kFileNotFound) {
    end.readChanged = true;
  } else {
    end.failure = failureOf(e, "open", night.readName);
  }
}

// The swap of the replacement that keeps its old file, steps a to e, once every check is made.
struct Swap {
  Swap(const NightCommit& n, File& o) : night(n), kept(*n.keeping), old(o) {}

  const NightCommit& night;
  Replacement& kept;
  File& old;
  std::vector<std::string> directories;  // of every new file of the night
  File backup;                           // the present backup, by its identity
  File aside;                            // the previous backup set aside, by its identity
  std::string backupEntry;
  std::string asideEntry;
  bool backupPresent = false;
  bool asidePresent = false;
  bool setAside = false;  // this run set the backup aside
  std::string backupSpelled;

  // What the checks need: the backup and the aside, each able to go. False: refused.
  bool check(CommitEnd& end) {
    backupEntry = resolveName(night.backupName);
    asideEntry = resolveName(night.asideName);
    backupPresent = present(end, backupEntry, "erase", night.backupName);
    if (refused(end)) return false;
    asidePresent = present(end, asideEntry, "erase", night.asideName);
    if (refused(end)) return false;
    if (backupPresent)
      end.failure = failureOf(identityOf(backupEntry, backup.identity), "open", night.backupName);
    if (asidePresent && !end.failure.failed()) {
      end.failure = failureOf(identityOf(asideEntry, aside.identity), "open", night.asideName);
    }
    return !end.failure.failed();
  }

  // Steps a to e; a failure of b, c or d undoes what was done.
  FileFailure run() {
    if (backupPresent) {
      // Older than the backup beside it: the backup of the night before last.
      if (asidePresent) {
        if (FileFailure f = failureOf(eraseOwn(aside, asideEntry), "erase", night.asideName);
            f.failed()) {
          return f;
        }
        asidePresent = false;
      }
      if (FileFailure f = failureOf(renameOwn(backup, backupEntry, night.asideName), "rename",
                                    night.backupName);
          f.failed()) {
        return f;
      }
      setAside = asidePresent = true;
      asideEntry = std::string(night.asideName);
      aside.identity = backup.identity;
    }
    if (FileFailure f = syncDirectories(directories); f.failed()) return undone(f, false, false);
    backupSpelled = backupPresent ? backupEntry : spelledLike(night.backupName, kept.target);
    if (const Error e = renameOwn(old, kept.target, backupSpelled); e != kOk) {
      return undone(failureOf(e, "rename", night.readName), false, false);
    }
    kept.oldKept = true;
    if (FileFailure f = failureOf(syncDirectory(kept.directory), "sync", "directory"); f.failed()) {
      return undone(f, true, false);
    }
    if (const Error e = renameOwn(kept.file, kept.temporary, kept.target); e != kOk) {
      return undone(stepFailure(e, "rename", kept), true, false);
    }
    if (FileFailure f = failureOf(syncDirectory(kept.directory), "sync", "directory"); f.failed()) {
      return undone(f, true, true);
    }
    kept.temporary.clear();
    // Looked for again where the checks found none: whatever the checks were told, no backup of
    // a night before is left aside once the new user file is in place.
    if (!asidePresent) asidePresent = identityOf(asideEntry, aside.identity) == kOk;
    if (asidePresent) {
      if (FileFailure f = failureOf(eraseOwn(aside, asideEntry), "erase", night.asideName);
          f.failed()) {
        return f;
      }
    }
    // The old file was only read.
    (void)close(old);
    if (kept.file.fd < 0) return {};
    return failureOf(close(kept.file), "close", kept.file);
  }

  // Undoes the swap's renames made so far, last first: the new file back under its temporary
  // name (`newRenamed`), the old one back in its place (`oldRenamed`), the backup back from
  // aside; `failure` stays what is reported. Where an undoing rename fails, the later ones are
  // not tried, and the files stay where the README's recovery finds them.
  FileFailure undone(FileFailure failure, bool oldRenamed, bool newRenamed) {
    if (newRenamed && renameOwn(kept.file, kept.target, kept.temporary) != kOk) return failure;
    if (oldRenamed) {
      if (renameOwn(old, backupSpelled, kept.target) != kOk) return failure;
      kept.oldKept = false;
    }
    // The directory is not synced again: a failed sync is never tried again, and a power cut
    // before the undoing renames reach the disk leaves one of the swap's own states.
    if (setAside) (void)renameOwn(aside, night.asideName, backupEntry);
    return failure;
  }
};

}  // namespace

CommitEnd commitReplacements(const NightCommit& night) {
  CommitEnd end;
  for (Replacement* replacement : night.others) {
    if (!stillUnderItsName(*replacement)) {
      end.failure = stepFailure(kNotOwnFile, "rename", *replacement);
      return end;
    }
  }
  if (night.keeping != nullptr && !stillUnderItsName(*night.keeping)) {
    end.failure = stepFailure(kNotOwnFile, "rename", *night.keeping);
    return end;
  }
  File old;
  if (night.readAs != nullptr) checkRead(night, old, end);
  if (refused(end)) return end;
  std::optional<Swap> swap;
  if (night.keeping != nullptr) {
    swap.emplace(night, old);
    if (!swap->check(end)) return end;
    addDistinct(swap->directories, night.keeping->directory);
    for (const Replacement* other : night.others) addDistinct(swap->directories, other->directory);
  }
  for (const Replacement* other : night.others) {
    (void)present(end, resolveName(other->target), "rename", other->name);
    if (refused(end)) return end;
  }
  // From the first rename on, the new files are what the run has made of the board: kept.
  keepTemporaries();
  if (swap) {
    if (FileFailure f = swap->run(); f.failed()) {
      end.failure = f;
      return end;
    }
  }
  // The board's directory too after a swap: the erase of the aside is to last as well.
  std::vector<std::string> directories;
  if (swap) directories.push_back(night.keeping->directory);
  for (Replacement* other : night.others) {
    if (FileFailure f = putInPlace(*other); f.failed()) {
      end.failure = f;
      return end;
    }
    addDistinct(directories, other->directory);
  }
  end.failure = syncDirectories(directories);
  return end;
}

}  // namespace dos
