#include <gtest/gtest.h>

#include "platform/dos/dos_file.h"
#include "tests/support/raw_files_test.h"
#include "tests/support/table_cases.h"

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

// A single entry, asked for in another case, is named as the directory spells it, on a file
// system that keeps case (Linux) and on one that ignores it itself (Windows): a file put in its
// place takes that spelling, not the program's.
struct SpellingCase : test_support::NamedCase {
  const char* entry;
  const char* asked;
};

const SpellingCase kSpellings[] = {
    {"LowerCaseAskedInUpperCase", "user.ctl", "USER.CTL"},
    {"MixedCaseAskedInUpperCase", "SKORV.cfg", "SKORV.CFG"},
    {"MixedCaseAskedInLowerCase", "SKORV.cfg", "skorv.cfg"},
    {"AskedAsSpelled", "USER.CTL", "USER.CTL"},
    {"PunctuationAndDigits", "$$user!.c1l", "$$USER!.C1L"},
};

TABLE_TEST_F(DosDirectory, DosSpelling, IsTheEntrysAndStaysWithTheFilesPutInItsPlace, kSpellings) {
  const SpellingCase& c = GetParam();
  put(c.entry, "old");
  EXPECT_EQ(resolveName(c.asked), c.entry);

  // Created anew over it (the entry is reused).
  File created;
  ASSERT_EQ(createFresh(created, c.asked), kOk);
  ASSERT_EQ(write(created, "created"), kOk);
  ASSERT_EQ(close(created), kOk);
  EXPECT_EQ(listing(), Names{c.entry});
  EXPECT_EQ(text(c.entry), "created");

  // Replaced by a rename of a file of the run's own, open and closed.
  for (const bool open : {true, false}) {
    File own;
    ASSERT_EQ(createFresh(own, "$$NEW.TMP"), kOk);
    ASSERT_EQ(write(own, "renamed"), kOk);
    if (!open) {
      ASSERT_EQ(close(own), kOk);
    }
    EXPECT_EQ(replaceByOwn(own, "$$NEW.TMP", c.asked), kOk) << (open ? "open" : "closed");
    if (open) {
      EXPECT_EQ(close(own), kOk);
    }
    EXPECT_EQ(listing(), Names{c.entry}) << (open ? "open" : "closed");
    EXPECT_EQ(text(c.entry), "renamed");
  }
}

TEST_F(DosDirectory, SyncDirectorySucceeds) {
  EXPECT_EQ(syncDirectory(), kOk);
}

// A sync that cannot reach its directory says so: it is never taken for one done.
TEST_F(DosDirectory, SyncOfAMissingDirectoryIsNotFound) {
  EXPECT_EQ(syncDirectory("MISSING"), kFileNotFound);
  EXPECT_EQ(listing(), Names{});
}

}  // namespace
}  // namespace dos
