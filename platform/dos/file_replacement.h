// A file written anew beside the one it replaces and put in its place only once it is complete:
// until then the file it replaces stays exactly as it was, and a run that stops before that drops
// the new file.
//
// The new file is made as a fresh temporary (a leftover of its name removed first, created
// exclusively, never through a link) with the owner and mode of the file it replaces, or those of
// a new file. A name that is a symbolic link keeps working: the new file is made beside the file
// the link points to and takes that file's place, the link left as it is.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/dos/dos_file.h"

namespace dos {

struct Replacement {
  File file;              // the new file while it is written; `name` is the replaced file's
  std::string target;     // what it replaces: the name's entry, or the file a link there points to
  std::string temporary;  // the new file's path until it is put in place; empty once it is
  std::string directory;  // the directory of both, "." for the current one
};

// Makes `temporaryName` beside the file `name` means, to take its place. A present file of the
// name must be a writable regular file (reached through a trusted link, if a link) and none of
// `guarded` under another name: 5 otherwise, nothing created. A failure: its error number.
[[nodiscard]] Error beginReplacement(Replacement& replacement, std::string_view name,
                                     std::string_view temporaryName,
                                     std::span<const FileIdentity> guarded = {});
// Renames the new file, once synced and closed, onto the file it replaces, in one step.
[[nodiscard]] Error putInPlace(Replacement& replacement);
// Drops a new file not yet put in place: closed without writing what its buffer holds, and erased.
void discardReplacement(Replacement& replacement);

}  // namespace dos
