// The night's commit: the one routine that puts a run's new files in place, in an order that
// keeps at every instant, and after a power cut at any point, either the old file or the new one
// under each name, and the whole old user file under USER.CTL or USER.OLX. The caller names the
// files; the routine owns the order.
//
// Every check that can refuse the commit is made before the first rename, and nothing is changed
// when one refuses:
// - each new file still under its temporary name (kNotOwnFile);
// - the file the night read (USER.CTL) unchanged since the run read it, and held alone through
//   the renames when it is kept under its backup name (open in another program: nothing renamed);
// - every file a rename will replace or erase able to go: each present target, the old backup and
//   a previous one set aside (dos::checkRemovable).
// Then, for the replacement that keeps its old file (the user file):
// a. a present backup (USER.OLX) is set aside under `asideName` ($$USER!.OLX), a leftover of that
//    name beside it erased first: older than the backup, it is the backup of a night before;
//    one found with no backup beside it is the previous backup already aside, and stays so;
// b. every directory of the night's new files is synced: their names and the aside are on the
//    disk before the old file moves;
// c. the old file is renamed to the backup name, spelled like the backup's entry was (else like
//    the old file), and the directory synced;
// d. the new file is renamed into the old one's place, and the directory synced; a failure of c
//    or d undoes what was done, so that nothing is changed;
// e. the aside, the backup of the night before, is erased: the new file is in place.
// Last, for every night:
// f. each other replacement is renamed over its target, then each directory of them (and after a
//    swap the kept file's, where the aside was erased) synced once.
// Renames never replace but in f, whose targets are the night's outputs; the renamed files keep
// the spelling of the entries they take the place of.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/dos/file_failure.h"
#include "platform/dos/file_replacement.h"

namespace dos {

struct NightCommit {
  // The file the night read, checked unchanged since `readAs` before anything is renamed; none
  // when `readAs` is null. It is the file `keeping` replaces, when there is one.
  std::string_view readName = {};
  const FileIdentity* readAs = nullptr;
  // The replacement whose old file is kept under `backupName` (the user file as USER.OLX), once
  // finished; none when null. Its backup names are in the current directory, as it is.
  Replacement* keeping = nullptr;
  std::string_view backupName = {};
  std::string_view asideName = {};
  // The others, once finished, in the order they are put in place.
  std::span<Replacement* const> others = {};
};

// How the commit ended: a failed step or check (no further step run; what was begun of the swap
// undone), the read file changed since the run read it, or a file another program holds (its
// name) so that it cannot be replaced or erased: in these two nothing was renamed.
struct CommitEnd {
  FileFailure failure;
  bool readChanged = false;
  std::string held = {};
};

// Commits the night as above. Once it returns, `keeping.oldKept` tells whether the old file has
// its backup name (the new files not in place are then the record of the night: kept).
CommitEnd commitReplacements(const NightCommit& night);

}  // namespace dos
