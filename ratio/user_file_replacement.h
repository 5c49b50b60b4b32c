// The rewritten user file: every record goes to a temporary file beside USER.CTL, and at the end
// the two are swapped, the previous user file kept as the single backup USER.OLX.
//
// At every instant either USER.CTL, or USER.OLX together with a complete $$USER!.CTL, holds the
// whole user file:
// - until the swap USER.CTL is only read, so any stop before it leaves USER.CTL as it was;
// - the temporary file is flushed and synced to the disk before anything is renamed, and a failed
//   sync or close stops the run there;
// - erasing the old USER.OLX only removes the previous run's backup while USER.CTL still holds
//   everything; a USER.OLX that cannot be opened is not erased, and the rename onto it fails;
// - between the two renames USER.OLX holds the old file and $$USER!.CTL the complete new one;
//   after the second rename USER.CTL holds the new file; the run syncs the directory once the
//   reports and bulletins are in place too.
// Renames never replace, so no step ever destroys the only copy of a user file. A USER.CTL that
// the board changed while the run read it (a record appended, a level changed) is not swapped
// away: the new file is dropped and the board's file stays.
#pragma once

#include "common/board_files.h"
#include "common/user_record.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/file_failure.h"
#include "platform/dos/file_replacement.h"

namespace skorv {

// The new user file while it is written, as a replacement of USER.CTL. Where the file system
// allows, the records go to a file without a name, which takes the name "$$USER!.CTL" only once
// it is complete and on the disk. `oldKept` is set once USER.CTL is USER.OLX: the temporary file
// is then the new user file.
using TemporaryUserFile = dos::Replacement;

// Creates "$$USER!.CTL" anew (a leftover of an earlier run removed first, not one that another
// program has open: dos::kFileInUse), with the owner, group and mode of the user file. A failure:
// its error number (dos::kOwnerNotKept where the new file can keep neither the owner nor the
// access of the user file's accounts). With a preview's directory `into`, it is made there, and
// put in place there as USER.CTL.
[[nodiscard]] dos::Error createTemporaryUserFile(TemporaryUserFile& temporary,
                                                 const dos::FileIdentity& userFile,
                                                 std::string_view into = {});

// Appends the record to the temporary file.
inline dos::FileFailure writeRecord(TemporaryUserFile& temporary, const UserRecord& user) {
  return dos::failureOf(writeUser(temporary.file, user), "write", temporary.file);
}

// Puts the temporary file on the disk, gives it the name "$$USER!.CTL" when it has none yet, and
// closes it: the first step of the swap, after USER.CTL is closed.
inline dos::FileFailure closeTemporaryUserFile(TemporaryUserFile& temporary) {
  return dos::finishWriting(temporary);
}

// How the swap ended: a failed step (no further step run), a USER.CTL that is no longer the file
// the run opened, as it was then, or one another program (a board node) has open (nothing
// renamed; the temporary file is to be dropped).
struct SwapEnd {
  dos::FileFailure failure;
  bool userFileChanged = false;
  bool userFileInUse = false;
};

// The rest of the swap, once the temporary file is closed: checks that USER.CTL is open in no other
// program (and keeps it so through the renames where the system can tell), erases the old backup,
// renames USER.CTL to USER.OLX and the temporary file to USER.CTL. `userFile` is the closed
// USER.CTL the run read. The renamed files keep the spelling of the entries they take the place of.
inline SwapEnd replaceUserFile(TemporaryUserFile& temporary, const dos::File& userFile) {
  const dos::KeptSwapEnd end =
      dos::putInPlaceKeepingOld(temporary, kBackupUserFileName, userFile.identity);
  return {end.failure, end.oldChanged, end.oldInUse};
}

// After a stop before the swap began: closes and erases "$$USER!.CTL", so that a stopped run holds
// no disk space for a half-written file, on any file system. Nothing once the swap has begun: the
// temporary file is then the only copy of the new user file.
inline void discardTemporaryUserFile(TemporaryUserFile& temporary) {
  dos::discardReplacement(temporary);
}

}  // namespace skorv
