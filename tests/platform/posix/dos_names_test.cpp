/*
 * Checks how a DOS file name finds an entry whose letters differ in case, and how a rename treats
 * such entries. The fixtures work on real files. A table of names goes through resolveName first;
 * the later tests rename, then read back the listing and the contents.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/dos/dos_file.h"
#include "tests/support/raw_files_test.h"

// Entries that differ in case alone: a directory of a Linux file system holds them, one of Windows
// does not.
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
  // A name without a match comes back unchanged, so those rows expect the name itself. With
  // several matches and no exact one, byte order decides: 'U' (0x55) sorts before 'u' (0x75), so
  // "USER.Ctl" gives "User.ctl".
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
    for (const std::string& name : listing()) ASSERT_EQ(unlink(name.c_str()), 0);
    for (const std::string& entry : c.entries) put(entry, entry);
    EXPECT_EQ(resolveName(c.name), c.expected) << c.what;
  }
}

class DosCaseEntries : public test_support::RawFilesTest {};

using Names = std::vector<std::string>;

// (Windows itself changes the spelling too; wine keeps the old one.)
TEST_F(DosCaseEntries, RenameToAnotherCaseOfItselfChangesTheSpelling) {
  put("user.ctl", "users");
  // The target name matches the source entry itself, which must not count as a target already
  // taken.
  EXPECT_EQ(renameNoReplace("USER.CTL", "USER.CTL"), kOk);
  EXPECT_EQ(listing(), Names{"USER.CTL"});
  EXPECT_EQ(text("USER.CTL"), "users");
}

TEST_F(DosCaseEntries, RenameToAnotherCaseIsRefusedWhenASecondEntryHasThatName) {
  put("USER.CTL", "upper");
  put("user.ctl", "lower");
  // No entry is spelled "User.Ctl", but user.ctl matches it and is not the source, so neither file
  // may change.
  EXPECT_EQ(renameNoReplace("USER.CTL", "User.Ctl"), kAccessDenied);
  EXPECT_EQ(listing(), (Names{"USER.CTL", "user.ctl"}));
  EXPECT_EQ(text("USER.CTL"), "upper");
  EXPECT_EQ(text("user.ctl"), "lower");
}

}  // namespace
}  // namespace dos
