// What a file operation that failed leaves its caller: the DOS error number, the operation and the
// file as the program names them ("write", "SKORV.RPT"). The writers return it; only the program's
// driver turns it into the failed-operation stop on the console.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos/dos_file.h"

namespace dos {

struct FileFailure {
  Error error = kOk;
  std::string_view operation;  // a literal
  std::string file;            // copied, so that the failure outlives the File it names
  bool failed() const { return error != kOk; }
};

// No failure when `error` is 0 (nothing is copied then).
inline FileFailure failureOf(Error error, std::string_view operation, std::string_view file) {
  if (error == kOk) return {};
  return {error, operation, std::string(file)};
}
// The same for an operation on an open (or once open) file, named as the program names it.
inline FileFailure failureOf(Error error, std::string_view operation, const File& file) {
  return failureOf(error, operation, std::string_view(file.name));
}

}  // namespace dos
