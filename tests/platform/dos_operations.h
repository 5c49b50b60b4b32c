// The DOS file operations a contract test runs on USER.CTL, each by name, for tables of what each
// must give.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "platform/dos/dos_file.h"
#include "platform/dos/file_replacement.h"

namespace dos {

struct Operation {
  const char* what;
  std::function<Error()> run;
};

// Opens or creates USER.CTL and closes it again; the error of the opening.
template <Error (*open)(File&, std::string_view)>
Error openThenClose() {
  File f;
  const Error e = open(f, "USER.CTL");
  if (e == kOk) {
    EXPECT_EQ(close(f), kOk);
  }
  return e;
}

// Begins a replacement of USER.CTL and drops it again; the error of the beginning.
inline Error replaceThenDrop() {
  Replacement replacement;
  const Error e = beginReplacement(replacement, "USER.CTL", "$$USER!.TMP");
  discardReplacement(replacement);
  return e;
}

inline const Operation kOpenExisting{"openExisting", openThenClose<openExisting>};
inline const Operation kOpenForReading{"openForReading", openThenClose<openForReading>};
inline const Operation kReplace{"beginReplacement", replaceThenDrop};
// createFresh with no file of the run's own.
inline Error createFreshAlone(File& file, std::string_view name) {
  return createFresh(file, name);
}
inline const Operation kCreateFresh{"createFresh", openThenClose<createFreshAlone>};
inline const Operation kErase{"erase", [] { return erase("USER.CTL"); }};
inline const Operation kCheckRemovable{"checkRemovable", [] { return checkRemovable("USER.CTL"); }};

}  // namespace dos
