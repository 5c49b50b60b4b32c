/*
 * Checks erasing and renaming where a name finds its directory entry in any letter case. The tests
 * make entries directly with put, run the operation by a spelling that often differs, and read the
 * directory back with listing and text, so that both the spelling and the contents that survive
 * are held to the rule.
 */
#include <gtest/gtest.h>

#include "platform/dos/dos_file.h"
#include "tests/support/raw_files_test.h"

namespace dos {
namespace {

class DosDirectory : public test_support::RawFilesTest {};

using Names = std::vector<std::string>;

TEST_F(DosDirectory, EraseFindsTheEntryInAnyCase) {
  put("user.olx", "old backup");
  put("USER.CTL", "users");
  EXPECT_EQ(erase("USER.OLX"), kOk);
  EXPECT_EQ(listing(), Names{"USER.CTL"});
  EXPECT_EQ(erase("USER.OLX"), kFileNotFound);
}

TEST_F(DosDirectory, RenameNeverReplacesATargetOfAnyCase) {
  struct Case {
    std::string source, target, to;
  };
  // The target is the entry that exists and to is the name asked for. In the third case User.Olx
  // and USER.olx differ in spelling and must still collide.
  const Case cases[] = {
      {"USER.CTL", "USER.OLX", "USER.OLX"},
      {"USER.CTL", "user.olx", "USER.OLX"},
      {"user.ctl", "User.Olx", "USER.olx"},
      {"$$USER!.CTL", "USER.CTL", "USER.CTL"},
  };
  for (const Case& c : cases) {
    put(c.source, "new");
    put(c.target, "old");
    EXPECT_EQ(renameNoReplace(c.source, c.to), kAccessDenied) << c.target << " <- " << c.to;
    // The two contents differ, so a target overwritten in spite of the error would show here.
    EXPECT_EQ(text(c.source), "new") << c.source;
    EXPECT_EQ(text(c.target), "old") << c.target;
    // The cases share names, USER.CTL being a source first and a target last, so both entries go
    // before the next case.
    ASSERT_EQ(unlink(c.source.c_str()), 0);
    ASSERT_EQ(unlink(c.target.c_str()), 0);
  }
}

TEST_F(DosDirectory, RenameFindsTheSourceInAnyCaseAndUsesTheNewSpelling) {
  put("user.ctl", "users");
  put("USER.RPT", "report");
  EXPECT_EQ(renameNoReplace("USER.CTL", "USER.OLX"), kOk);
  EXPECT_EQ(listing(), (Names{"USER.OLX", "USER.RPT"}));
  EXPECT_EQ(text("USER.OLX"), "users");
}

TEST_F(DosDirectory, RenameOfAMissingSourceIsNotFoundAndCreatesNothing) {
  put("USER.OLX", "old");
  EXPECT_EQ(renameNoReplace("USER.CTL", "USER.NEW"), kFileNotFound);
  // With the source missing and the target taken, the missing source decides the error.
  EXPECT_EQ(renameNoReplace("USER.CTL", "USER.OLX"), kFileNotFound);
  EXPECT_EQ(listing(), Names{"USER.OLX"});
}

TEST_F(DosDirectory, RenameReplacingKeepsTheSpellingOfTheReplacedEntry) {
  put("SKORV.cfg", "old");
  put("SKORV.$$$", "new");
  EXPECT_EQ(renameReplacing("skorv.$$$", "SKORV.CFG"), kOk);
  EXPECT_EQ(listing(), Names{"SKORV.cfg"});
  EXPECT_EQ(text("SKORV.cfg"), "new");
}

TEST_F(DosDirectory, RenameReplacingOntoAFreeNameUsesThatName) {
  put("SKORV.$$$", "new");
  EXPECT_EQ(renameReplacing("SKORV.$$$", "SKORV.cfg"), kOk);
  EXPECT_EQ(listing(), Names{"SKORV.cfg"});
  EXPECT_EQ(renameReplacing("SKORV.$$$", "SKORV.cfg"), kFileNotFound);
  EXPECT_EQ(text("SKORV.cfg"), "new");
}

TEST_F(DosDirectory, SyncDirectorySucceeds) {
  EXPECT_EQ(syncDirectory(), kOk);
}

}  // namespace
}  // namespace dos
