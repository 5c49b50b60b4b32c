#include "setup/settings_file.h"

#include <string_view>

#include "common/board_checks.h"
#include "common/file_failure.h"
#include "platform/dos/directory_lock.h"
#include "platform/dos/dos_file.h"

namespace skorv {
namespace {

// Creating "SKORV.cfg" would be refused with 5 for a read-only entry, a directory or any other
// file that is not a regular one; so is opening it for reading and writing, which changes
// nothing. The file found, if any, is left in `existing` (closed).
FileFailure checkCreatable(dos::File& existing) {
  const dos::Error e = dos::openExisting(existing, kSettingsFileName);
  if (e == dos::kFileNotFound) return {};
  if (e != dos::kOk) return failureOf(e, "create", kSettingsFileName);
  return failureOf(dos::close(existing), "create", kSettingsFileName);
}

// The record in the temporary file, with the owner, group and mode of the file it replaces (or
// those of a new file when there is none), on the disk and closed. A failure removes the file
// again; a failure of that removal is not reported over the first one.
FileFailure writeTemporary(const ConfigRecord& config, const dos::File& existing) {
  dos::File temp;
  if (dos::Error e = dos::createFresh(temp, kSettingsTempName); e != dos::kOk) {
    return failureOf(e, "create", kSettingsTempName);
  }
  const bool replacing = !existing.entry.empty();
  FileFailure failure = failureOf(
      replacing ? dos::copyOwnerAndMode(temp, existing.identity) : dos::applyCreationMode(temp),
      "create", kSettingsTempName);
  if (!failure.failed() && replacing) {
    failure =
        failureOf(dos::copyKeptAttributes(existing.entry, temp.entry), "create", kSettingsTempName);
  }
  if (!failure.failed()) failure = failureOf(writeConfig(temp, config), "write", kSettingsTempName);
  if (!failure.failed()) failure = failureOf(dos::sync(temp), "sync", kSettingsTempName);
  const dos::Error closed = dos::close(temp);
  if (!failure.failed()) failure = failureOf(closed, "close", kSettingsTempName);
  if (failure.failed()) (void)dos::erase(temp.entry);
  return failure;
}

// The temporary file renamed over "SKORV.cfg" and the directory on the disk. A failed rename
// removes the temporary file.
FileFailure replaceSettings() {
  if (dos::Error e = dos::renameReplacing(kSettingsTempName, kSettingsFileName); e != dos::kOk) {
    (void)dos::erase(kSettingsTempName);
    return failureOf(e, "rename", kSettingsTempName);
  }
  return failureOf(dos::syncDirectory(), "sync", "directory");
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
  FileFailure failure = checkCreatable(existing);
  // Replacing a link would leave the file it points to as it was.
  if (!failure.failed() && existing.throughLink) {
    return refuseLinkedFile(console, kSettingsFileName);
  }
  if (!failure.failed()) failure = writeTemporary(config, existing);
  if (!failure.failed()) failure = replaceSettings();
  if (Outcome o = stopOn(console, failure); o.stops()) return o;
  setWindow(console, 1, 1, 80, 25);
  moveCursor(console, 1, 23);
  return Outcome::exit(0);
}

}  // namespace skorv
