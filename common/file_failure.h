// What a file operation that failed leaves its caller: the DOS error number, the operation and the
// file as the program names them ("write", "SKORV.RPT"). The writers return it; only the program's
// driver turns it into the failed-operation stop on the console.
#pragma once

#include <string_view>

#include "platform/dos/dos_file.h"

namespace skorv {

struct FileFailure {
  dos::Error error = dos::kOk;
  std::string_view operation;
  std::string_view file;  // a name that outlives the failure: a constant, or an open File's name
  bool failed() const { return error != dos::kOk; }
};

// No failure when `error` is 0.
inline FileFailure failureOf(dos::Error error, std::string_view operation, std::string_view file) {
  return {error, operation, file};
}
// The same for an operation on an open (or once open) file, named as the program names it.
inline FileFailure failureOf(dos::Error error, std::string_view operation, const dos::File& file) {
  return {error, operation, file.name};
}

// Puts the file on the disk, then closes it: the failure of the sync, or of the close.
inline FileFailure syncAndClose(dos::File& file) {
  if (FileFailure failure = failureOf(dos::sync(file), "sync", file); failure.failed()) {
    return failure;
  }
  return failureOf(dos::close(file), "close", file);
}

}  // namespace skorv
