/*
 * Checks which directory entry a name stands for when letter case is ignored. Each case fills the
 * directory with entries, resolves one name and compares the spelling that comes back. The cases
 * need a file system that keeps USER.CTL and user.ctl apart.
 */
#include <gtest/gtest.h>

#include "platform/dos/dos_file.h"
#include "tests/support/raw_files_test.h"

namespace dos {
namespace {

struct ResolutionCase {
  const char* what;
  std::vector<std::string> entries;
  std::string name;
  std::string expected;
};

class Resolution : public test_support::RawFilesTest {};

TEST_F(Resolution, MatchesIgnoringAsciiCase) {
  // An exact spelling wins, then the first match in byte order: User.ctl comes before user.ctl
  // because 'U' is 0x55 and 'u' is 0x75. Without a match the name comes back as it was asked for.
  const ResolutionCase cases[] = {
      {"exact spelling", {"USER.CTL"}, "USER.CTL", "USER.CTL"},
      {"other case", {"user.ctl"}, "USER.CTL", "user.ctl"},
      {"mixed case", {"SKORV.cfg"}, "skorv.CFG", "SKORV.cfg"},
      {"exact wins over an earlier match", {"USER.CTL", "user.ctl"}, "user.ctl", "user.ctl"},
      {"first in byte order, not in creation order",
       {"user.ctl", "User.ctl"},
       "USER.Ctl",
       "User.ctl"},
      {"first in byte order of three",
       {"user.ctl", "uSER.CTL", "UsEr.cTl"},
       "USER.CTL",
       "UsEr.cTl"},
      {"no entry", {"OTHER.CTL"}, "USER.CTL", "USER.CTL"},
      {"longer entry is another name", {"USER.CTLX", "USER.CT"}, "user.ctl", "user.ctl"},
      {"only ASCII letters fold", {"\xC4.CTL"}, "\xE4.CTL", "\xE4.CTL"},
      {"punctuation is not letters", {"$$USER!.CTL"}, "$$user!.ctl", "$$USER!.CTL"},
      {"'@' and '`' are not the case pair of a letter", {"@.CTL"}, "`.CTL", "`.CTL"},
  };
  for (const ResolutionCase& c : cases) {
    // An entry left from the case before could match the next name.
    for (const std::string& name : listing()) ASSERT_EQ(unlink(name.c_str()), 0);
    for (const std::string& entry : c.entries) put(entry, entry);
    EXPECT_EQ(resolveName(c.name), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace dos
