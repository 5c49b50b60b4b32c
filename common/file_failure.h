// What a file operation that failed leaves its caller: the DOS error number, the operation and the
// file as the program names them ("write", "SKORV.RPT"). The writers return it; only the program's
// driver turns it into the failed-operation stop on the console.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos/dos_file.h"

namespace skorv {

struct FileFailure {
  dos::Error error = dos::kOk;
  std::string_view operation;  // a literal
  std::string file;            // copied, so that the failure outlives the File it names
  bool failed() const { return error != dos::kOk; }
};

// No failure when `error` is 0 (nothing is copied then).
inline FileFailure failureOf(dos::Error error, std::string_view operation, std::string_view file) {
  if (error == dos::kOk) return {};
  return {error, operation, std::string(file)};
}
// The same for an operation on an open (or once open) file, named as the program names it.
inline FileFailure failureOf(dos::Error error, std::string_view operation, const dos::File& file) {
  return failureOf(error, operation, std::string_view(file.name));
}

// Puts the file on the disk, then closes it: the failure of the sync, or of the close.
inline FileFailure syncAndClose(dos::File& file) {
  if (FileFailure failure = failureOf(dos::sync(file), "sync", file); failure.failed()) {
    return failure;
  }
  return failureOf(dos::close(file), "close", file);
}

}  // namespace skorv
