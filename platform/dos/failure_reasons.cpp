#include "platform/dos/failure_reasons.h"

#include <cstdio>

#include "platform/dos/file_system.h"

namespace dos {
namespace {

// The last error the system gave the file layer, or the words of the last rule that refused an
// operation since: for the words of the run's line in the system log.
int lastCode = 0;
const char* lastRule = nullptr;

std::string octal(uint32_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", mode & 07777);
  return text;
}

}  // namespace

std::string_view meaningOf(Error error) {
  switch (error) {
    case kFileNotFound:
      return "file not found";
    case kPathNotFound:
      return "path not found";
    case kTooManyOpenFiles:
      return "too many open files";
    case kAccessDenied:
      return "access denied";
    case kShortRead:
      return "a read found less than a whole record";
    case kDiskFull:
      return "the disk is full";
    case kFileNotOpen:
      return "a file that is not open was used";
    case kDriveNotReady:
      return "the drive is not ready";
    case kSeekError:
      return "seek error";
    default:
      return error >= 150 && error <= 162 ? "a device error" : "an error";
  }
}

void noteSystemError(int code) {
  lastCode = code;
  lastRule = nullptr;
}

void noteRuleRefusal(const char* why) {
  lastCode = 0;
  lastRule = why;
}

std::string systemReason(Error error) {
  const int code = lastCode;
  const char* rule = lastRule;
  if (rule != nullptr && error == kAccessDenied) return rule;
  // Asking for the code's DOS number notes it again: what was noted stays.
  if (code != 0 && dosErrorOf(code) == error) return systemErrorText(code);
  return std::string(meaningOf(error));
}

std::string openFailureReason(std::string_view name, Error error) {
  const std::string entry = resolveName(name);
  EntryStatus itself;
  if (fileSystem().lookUp(entry, false, itself) == kFileNotFound) return "there is no such file";
  if (itself.kind == EntryKind::kDirectory) return "it is a directory, not a file";
  if (itself.kind == EntryKind::kOther)
    return "it is not a regular file but a device, FIFO or socket";
  EntryStatus reached = itself;
  if (itself.kind == EntryKind::kLink) {
    if (fileSystem().lookUp(entry, true, reached) != kOk) {
      return "it is a symbolic link to nothing that can be opened";
    }
    if (reached.kind != EntryKind::kRegular) return "it is a symbolic link to no regular file";
  }
  if (error == kAccessDenied) {
    if ((reached.identity.mode & 0222) == 0)
      return "it is read-only: it has no write permission bit";
    if (itself.kind == EntryKind::kLink) {
      return "it is a symbolic link that the run does not follow: another account could change "
             "its way";
    }
    return "the account that runs it (" + runningAccount() + ") may not read and write it (owner " +
           std::to_string(reached.identity.owner) + ", group " +
           std::to_string(reached.identity.group) + ", mode " + octal(reached.identity.mode) + ")";
  }
  return systemReason(error);
}

}  // namespace dos
