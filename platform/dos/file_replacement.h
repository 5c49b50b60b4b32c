// A file written anew beside the one it replaces and put in its place only once it is complete:
// the one way the programs replace a board file (the user file, the settings, the reports and
// bulletins). Until the rename the file it replaces stays exactly as it was, and a run that stops
// before that drops the new file.
//
// The steps, in this order:
// - beginReplacement: the new file made as a fresh temporary beside the file it replaces (a
//   leftover of its name removed first, created exclusively, never through a link), with the
//   owner and mode of the file it replaces, or those of a new file;
// - the new file written, then finishWriting: synced to the disk, named where it had no name yet;
//   a failed sync is never retried; it stays open until it is put in place or dropped;
// - the night's commit (replacement_commit.h), which checks everything first and then puts each
//   new file in place: putInPlace (one rename over the old file), or for the user file the swap
//   that keeps the old one under its backup name, with renames that never replace, so that no
//   step destroys the only copy of a file; the directories synced where the order matters.
// A name that is a symbolic link keeps working: the new file is made beside the file the link
// points to and takes that file's place, the link left as it is, in the directory the link led
// to when the replacement began (held, whatever the names on the way mean later).
//
// The board may be shared with programs this one does not know, another run among them: each
// rename or removal of the new file acts only on the file this process made, checked by its disk
// and number right before (by its handle on Windows, where no other process may rename or remove
// it meanwhile); a name that holds another file stops the step with kNotOwnFile, and a leftover of
// the temporary name that another process has open is not removed (kFileInUse).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/dos/dos_file.h"
#include "platform/dos/file_failure.h"

namespace dos {

struct Replacement {
  File file;              // the new file while it is written; `name` is the replaced file's
  std::string name;       // the replaced file as the program names it ("USER.CTL")
  std::string target;     // what it replaces: the name's entry, or the file a link there points to
  std::string temporary;  // the new file's path until it is put in place; empty once it is
  std::string temporaryName;  // the temporary's DOS name ("$$USER!.CTL"), for messages
  std::string directory;      // the directory of both, "." for the current one
  Descriptor directoryHeld;   // keeps `target` and `directory` where a link led at the start
  // The empty file of the temporary name while the new one is written without a name: held open,
  // so that another run does not take it for a leftover.
  File placeholder;
  bool oldKept = false;   // the old file has its backup name: the new one is the only copy now
  FileIdentity replaced;  // the file replaced as beginReplacement found it (none: all zero)
};

struct ReplacementRules {
  // None of these may be the file replaced, under another name.
  std::span<const FileIdentity> guarded;
  // The file replaced, already open and checked by the caller: it is not opened again.
  const FileIdentity* openedAs = nullptr;
  // The new file is written without a name where the file system allows, and takes the temporary
  // name only in finishWriting: a run that is killed leaves an empty temporary and no disk space
  // held by a half-written file.
  bool unnamedWhereAble = false;
  // A preview's directory: the new file is made there and put in place there under the name,
  // with the permission bits of a new file, and the file it would replace is only checked as for
  // a replacement. Empty: the new file takes the place of the file it replaces.
  std::string_view into;
};

// Makes `temporaryName` beside the file `name` means, to take its place. A present file of the
// name must be a writable regular file (reached through a trusted link, if a link) and none of
// the guarded: 5 otherwise, nothing created. kOwnerNotKept where the new file can neither get the
// present one's owner and group nor give them the access they had (nothing is left then). A
// failure: its error number.
[[nodiscard]] Error beginReplacement(Replacement& replacement, std::string_view name,
                                     std::string_view temporaryName,
                                     const ReplacementRules& rules = {});
// The same with only guarded files, and a preview's directory (`into`) where one is given.
[[nodiscard]] inline Error beginReplacement(Replacement& replacement, std::string_view name,
                                            std::string_view temporaryName,
                                            std::span<const FileIdentity> guarded,
                                            std::string_view into = {}) {
  return beginReplacement(
      replacement, name, temporaryName,
      ReplacementRules{
          .guarded = guarded, .openedAs = nullptr, .unnamedWhereAble = false, .into = into});
}
// The failure of beginReplacement: it names the temporary for a leftover another process has open
// (kFileInUse), the file replaced otherwise.
inline FileFailure beginFailure(Error error, std::string_view name,
                                std::string_view temporaryName) {
  return failureOf(error, "create", error == kFileInUse ? temporaryName : name);
}
// Puts the written file on the disk and gives it the temporary name if it has none yet (the empty
// file of that name must still be the one made: kNotOwnFile otherwise); the file stays open.
// Failures name the new file as `file.name` has it, the temporary for kNotOwnFile.
[[nodiscard]] FileFailure finishWriting(Replacement& replacement);
// True while the temporary name holds the new file: no other file was put under it.
[[nodiscard]] bool stillUnderItsName(const Replacement& replacement);
// Renames the new file, once finished, onto the file it replaces, in one step, and closes it. The
// temporary name holding another file: kNotOwnFile (the failure names the temporary), nothing
// renamed. Other failures name the new file as `file.name` has it.
[[nodiscard]] FileFailure putInPlace(Replacement& replacement);

// Drops a new file not yet put in place: closed without writing what its buffer holds, and erased
// if its name still holds it (another file of the name stays). Nothing once the old file is kept
// under its backup name: the new one is then its only copy.
void discardReplacement(Replacement& replacement);

}  // namespace dos
