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

#include <string>

#include "common/board_files.h"
#include "common/console.h"
#include "common/repeated_line.h"
#include "common/user_record.h"
#include "platform/dos/dos_file.h"
#include "platform/outcome.h"

namespace skorv {

inline constexpr int kExitUserFileChanged = 76;

// The new user file while it is written, and the progress line shown for every record.
//
// Where the file system allows, the records go to a file without a name, which takes the name
// "$$USER!.CTL" only once it is complete and on the disk: a run that is killed leaves an empty
// "$$USER!.CTL" and no disk space held by its half-written file. Elsewhere they go to
// "$$USER!.CTL" itself.
struct TemporaryUserFile {
  dos::File file;
  std::string entry;       // "$$USER!.CTL" as it stands in the directory
  bool swapBegun = false;  // USER.CTL is USER.OLX now: the temporary file is the new user file
  RepeatedLine progress{10, 3, "WRITING RECORD......"};
};

// Creates "$$USER!.CTL" anew (a leftover of an earlier run removed first), with the owner, group
// and mode of the user file, and says so on the console. When it cannot be created: the
// "Unable to OPEN" line and exit code 1.
Outcome createTemporaryUserFile(Console& console, TemporaryUserFile& temporary,
                                const dos::FileIdentity& userFile);

// Shows the progress line and appends the record to the temporary file. A failed write: the
// failed-operation stop.
Outcome writeRecord(Console& console, TemporaryUserFile& temporary, const UserRecord& user);

// Puts the temporary file on the disk, gives it the name "$$USER!.CTL" when it has none yet, and
// closes it: the first step of the swap, after USER.CTL is closed. A failed sync, naming or close:
// the failed-operation stop.
Outcome closeTemporaryUserFile(Console& console, TemporaryUserFile& temporary);

// The rest of the swap, once the temporary file is closed: erases the old backup, renames
// USER.CTL to USER.OLX and the temporary file to USER.CTL. `userFile` is
// the closed USER.CTL the run read. The renamed files keep the spelling of the entries they take
// the place of. Any failed step: the failed-operation stop, with no further step run. A USER.CTL
// that is no longer the file the run opened, as it was then: the temporary file discarded, the line
// "USER.CTL changed during the run: nothing was replaced" and exit 76.
Outcome replaceUserFile(Console& console, TemporaryUserFile& temporary, const dos::File& userFile);

// After a stop before the swap began: closes and erases "$$USER!.CTL", so that a stopped run holds
// no disk space for a half-written file, on any file system. Nothing once the swap has begun: the
// temporary file is then the only copy of the new user file.
void discardTemporaryUserFile(TemporaryUserFile& temporary);

}  // namespace skorv
