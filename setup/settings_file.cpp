#include "setup/settings_file.h"

#include <string>
#include <string_view>
#include <utility>

#include "common/board_checks.h"
#include "platform/dos/directory_lock.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/file_failure.h"
#include "platform/dos/file_replacement.h"
#include "platform/dos/replacement_commit.h"

namespace skorv {
namespace {

// Creating "SKORV.cfg" would be refused with 5 for a read-only entry, a directory or any other
// file that is not a regular one; so is opening it for reading and writing, which changes
// nothing. The file found, if any, is left in `existing` (closed).
dos::FileFailure checkCreatable(dos::File& existing) {
  const dos::Error e = dos::openExisting(existing, kSettingsFileName);
  if (e == dos::kFileNotFound) return {};
  if (e != dos::kOk) return dos::failureOf(e, "create", kSettingsFileName);
  return dos::failureOf(dos::close(existing), "create", kSettingsFileName);
}

// The record in the temporary file beside "SKORV.cfg", on the disk, and put in place by the
// night's commit (renamed over it, the directory synced after) once the board's lock is proven
// still this run's (`lockLost` when it is not). A failure, a file another program holds (`held`)
// or a lost lock before the rename removes the temporary file again; a failure of that removal
// is not reported over the first one. `settings` is the replacement, which names the owner a new
// file could not keep.
dos::FileFailure replaceSettings(const ConfigRecord& config, const dos::DirectoryLock& lock,
                                 dos::Replacement& settings, bool& lockLost, std::string& held) {
  if (dos::Error e = dos::beginReplacement(settings, kSettingsFileName, kSettingsTempName);
      e != dos::kOk) {
    return dos::beginFailure(e, kSettingsTempName, kSettingsTempName);
  }
  settings.file.name = kSettingsTempName;
  dos::FileFailure failure =
      dos::failureOf(writeConfig(settings.file, config), "write", settings.file);
  if (!failure.failed()) failure = dos::finishWriting(settings);
  lockLost = !failure.failed() && !dos::lockStillHeld(lock);
  if (!failure.failed() && !lockLost) {
    dos::Replacement* const replaced[] = {&settings};
    dos::CommitEnd end = dos::commitReplacements({.others = replaced});
    failure = std::move(end.failure);
    held = std::move(end.held);
  }
  if (failure.failed() || lockLost || !held.empty()) dos::discardReplacement(settings);
  return failure;
}

}  // namespace

Outcome loadSettings(Console& console, ConfigRecord& config) {
  dos::File file;
  // Missing, read-only or not a regular file: the menu starts from the defaults. Any other
  // failure (too many open files, a disk error) stops, so that E never writes the defaults over
  // settings that could not be read.
  if (dos::Error e = dos::openExisting(file, kSettingsFileName); e != dos::kOk) {
    if (dos::countsAsMissing(e)) return Outcome::proceed();
    return failedOperation(console, e, "open", kSettingsFileName);
  }
  if (dos::Error e = readConfig(file, config); e != dos::kOk) {
    return failedOperation(console, e, "read", kSettingsFileName);
  }
  if (dos::Error e = dos::close(file); e != dos::kOk) {
    return failedOperation(console, e, "close", kSettingsFileName);
  }
  return Outcome::proceed();
}

Outcome writeSettings(Console& console, const ConfigRecord& config) {
  dos::DirectoryLock boardLock;
  if (Outcome o = lockBoard(console, boardLock); o.stops()) return o;
  dos::File existing;
  dos::FileFailure failure = checkCreatable(existing);
  // Replacing a link would leave the file it points to as it was.
  if (!failure.failed() && existing.throughLink) {
    return refuseLinkedFile(console, kSettingsFileName);
  }
  dos::Replacement settings;
  bool lockLost = false;
  std::string held;
  if (!failure.failed()) failure = replaceSettings(config, boardLock, settings, lockLost, held);
  if (failure.error == dos::kOwnerNotKept) return refuseOwnerNotKept(console, settings);
  if (lockLost) return refuseLostLock(console);
  if (!held.empty()) return refuseHeldFile(console, held);
  if (Outcome o = stopOn(console, failure); o.stops()) return o;
  setWindow(console, 1, 1, 80, 25);
  moveCursor(console, 1, 23);
  return Outcome::exit(0);
}

}  // namespace skorv
