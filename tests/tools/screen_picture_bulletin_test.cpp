// The colour bulletin as a caller's terminal shows it: frame, texts and user lines in their cells.
#include "tools/screen_picture_bulletin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "output/bulletins.h"
#include "ratio/ratio_evaluation.h"
#include "tests/support/console_snapshot.h"
#include "tests/support/scratch_directory.h"

namespace skorv {
namespace {

using test_support::ScratchDirectory;

// Writes the bulletins over the users as a run does, those its decision lists, and shows the
// colour one.
BulletinScreen colourBulletinScreen(const std::vector<UserRecord>& users,
                                    const ConfigRecord& config) {
  Bulletins bulletins;
  // ASSERT_ macros return without a value, so they cannot be used in a function that returns a
  // BulletinScreen. A failed step is recorded here and the remaining steps still run.
  EXPECT_FALSE(openBulletins(bulletins, {}).failed());
  for (const UserRecord& listed : users) {
    const Verdict verdict = decide(listed, config);
    // Unlisted users get no line. For the others the line carries the verdict's counts, not the
    // record's own fields.
    if (verdict.listed) {
      EXPECT_FALSE(
          writeBulletinLine(bulletins, listed, verdict.shownUploads, verdict.shownDownloads)
              .failed());
    }
  }
  // Both files are closed before they are put in place, and that comes before the picture:
  // shownColourBulletin takes no argument, so it sees only what these steps left behind.
  EXPECT_FALSE(closeBulletins(bulletins).failed());
  EXPECT_FALSE(dos::putInPlace(bulletins.plain).failed());
  EXPECT_FALSE(dos::putInPlace(bulletins.colour).failed());
  return shownColourBulletin();
}

// `name` must fit in userName, as the copy checks no bounds. Fields not set here keep the record's
// defaults.
UserRecord user(std::string_view name, uint8_t level, int16_t filesUp, int16_t filesDown) {
  UserRecord u;
  std::copy(name.begin(), name.end(), u.userName.begin());
  u.accessLevel = level;
  u.filesUploaded = filesUp;
  u.filesDownloaded = filesDown;
  return u;
}

ConfigRecord fileRatioHeldAtX() {
  ConfigRecord config;
  config.ratioKind = 'F';
  config.bulletinLevel = 'X';
  config.createBulletin = 1;
  return config;
}

std::string times(std::string_view piece, size_t count) {
  std::string s;
  for (size_t i = 0; i < count; ++i) s += piece;
  return s;
}

// Cell attributes: bright yellow on red (the frame), bright blue on black (the texts), bright
// yellow on black (the column separators), blank the cells the cursor moves past.
const std::map<uint8_t, char> kLegend = {{0x07, ' '}, {0x4E, 'F'}, {0x09, 'b'}, {0x0E, 'y'}};

// One screen row, counted from 0: `text` holds its code page 437 bytes and `attributes` one
// kLegend letter per cell, so the two strings line up column by column.
struct ExpectedRow {
  int row;
  std::string text;
  std::string attributes;
};

TEST(ColourBulletinScreen, ShowsTheFrameTextsAndTheHeldUsersInTheirColours) {
  ScratchDirectory dir;
  // Only the first user is at the configured level X. The second must leave no trace: the bottom
  // border follows in row 11, directly under the single user line.
  const std::vector<UserRecord> users = {user("JOHN SMITH", 'X', 3, 45),
                                         user("MARY MEMBER", 'M', 1, 2)};
  const BulletinScreen shown = colourBulletinScreen(users, fileRatioHeldAtX());
  ASSERT_EQ(shown.error, "");

  const std::string indent(9, ' ');
  // Each frame row is 61 cells after the indent: 1 + 29 + 1 + 14 + 1 + 14 + 1. Blanks differ by
  // how they came about: in row 2 the cursor skips 6 cells, which stay ' ', while the 45
  // characters of text and 8 written spaces make the 53 'b'.
  const std::vector<ExpectedRow> rows = {
      {0, indent + "\xC9" + times("\xCD", 59) + "\xBB", indent + std::string(61, 'F')},
      {1, indent + "\xBA" + std::string(23, ' ') + "SKORV BULLETIN" + std::string(22, ' ') + "\xBA",
       indent + "F" + std::string(23, ' ') + std::string(14, 'b') + std::string(22, ' ') + "F"},
      {2,
       indent + "\xBA      THIS IS A LIST OF USERS THAT HAVE TEMPORARILY" + std::string(8, ' ') +
           "\xBA",
       indent + "F      " + std::string(53, 'b') + "F"},
      {7,
       indent + "\xCC" + times("\xCD", 29) + "\xD1" + times("\xCD", 14) + "\xD1" +
           times("\xCD", 14) + "\xB9",
       indent + std::string(61, 'F')},
      {8,
       indent + "\xBA" + std::string(9, ' ') + "Name" + std::string(16, ' ') +
           "\xB3   Uploads    \xB3   Downloads  \xBA",
       indent + "F" + std::string(9, ' ') + "bbbb" + std::string(16, ' ') + "yyyy" +
           std::string(11, 'b') + "yyyy" + std::string(11, 'b') + "F"},
      {10,
       indent + "\xBA   JOHN SMITH" + std::string(16, ' ') +
           "\xB3       3      \xB3        45    \xBA",
       indent + "Fy" + std::string(28, 'b') + std::string(30, 'y') + "F"},
      {11,
       indent + "\xD3" + times("\xC4", 29) + "\xC1" + times("\xC4", 14) + "\xC1" +
           times("\xC4", 14) + "\xBD",
       indent + std::string(61, 'F')},
      {12, "", ""},
  };
  // Rows 3 to 6 and 9 are not compared.
  for (const ExpectedRow& r : rows) {
    EXPECT_EQ(screenRows(shown.screen, r.row, r.row).front(), r.text) << "row " << r.row;
    EXPECT_EQ(attributeRows(shown.screen, kLegend, r.row, r.row).front(), r.attributes)
        << "row " << r.row;
  }
  EXPECT_EQ(cursorOf(shown.screen), (CursorAt{1, 13})) << "under the last line";
}

// Relies on the scratch directory holding no bulletin from another test.
TEST(ColourBulletinScreen, FailsWhenThereIsNoBulletin) {
  ScratchDirectory dir;
  EXPECT_EQ(shownColourBulletin().error, "cannot read SKORV.cbs");
}

}  // namespace
}  // namespace skorv
