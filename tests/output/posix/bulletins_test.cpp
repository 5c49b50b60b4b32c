/*
 * Runs the bulletin calls against real files in a scratch directory and compares the bytes read
 * back with text built here from the plain example and hand-written colour pieces. The fixture
 * holds one pair of bulletins and a config. Its helpers pass a user through decide, write a line
 * for a listed user, and finish with close followed by putting both files in place. That order
 * matters because the tests read the final names SKORV.bbs and SKORV.cbs. Later tests push lines
 * past the write buffer, then make writes and creations fail and check the reported error,
 * operation and file name.
 */
#include "output/bulletins.h"
#include "ratio/ratio_evaluation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/scratch_directory.h"

namespace skorv {
namespace {

using test_support::readWholeFile;
using test_support::ScratchDirectory;
using test_support::writeWholeFile;

// The example bulletin: one user of 10 letters and NULs with 3 files up and 45 down.
const std::vector<std::string> kExamplePlainLines = {
    "          |***********************************************************|",
    "          |                       SKORV BULLETIN                      |",
    "          |      THIS IS A LIST OF USERS THAT HAVE TEMPORARILY        |",
    "          |      LOST DOWNLOAD PRIVILEGES BECAUSE OF EXCESSIVE        |",
    "          |      DOWNLOADING.  THEIR NAMES WILL REMAIN ON THIS        |",
    "          |      LIST UNTIL THEIR UPLOAD/DOWNLOAD  RATIOS FALL        |",
    "          |      WITHIN THE GUIDELINES OF THIS BOARD.                 |",
    "          |***********************************************************|",
    "          |         Name                |   Uploads    |   Downloads  |",
    "          |***********************************************************|",
    "          |   JOHN SMITH                |       3      |        45    |",
    "          |*****************************|**************|**************|",
};
// Also the index of the first user line, since the example's first ten entries are the header. A
// bulletin with n listed users therefore has 10 + n + 1 lines, the last being the footer.
constexpr size_t kHeaderLines = 10;

std::string repeated(const char* piece, size_t count) {
  std::string s;
  for (size_t i = 0; i < count; ++i) s += piece;
  return s;
}

// The colour divider, header lines 8 and 10.
std::string colourDivider() {
  // The std::string around the first piece is needed because two string literals cannot be joined
  // with +. Between the outer frame bytes lie 29 + 1 + 14 + 1 + 14 = 59 characters, the same inner
  // width as the plain lines.
  return std::string("\x1B[41m\x1B[9C") + "\xCC" + repeated("\xCD", 29) + "\xD1" +
         repeated("\xCD", 14) + "\xD1" + repeated("\xCD", 14) + "\xB9" + "\x1B[40m";
}

// The ten colour header lines, written out from their pieces; the sentences with their trailing
// spaces are taken from the plain example.
std::vector<std::string> colourHeader() {
  std::vector<std::string> lines;
  // The top line moves the cursor before it sets any colour, while the lines below set the red
  // background first and then move. The order of the sequences is part of the bytes compared.
  lines.push_back(std::string("\x1B[9C\x1B[0;1;33;41m") + "\xC9" + repeated("\xCD", 59) + "\xBB" +
                  "\x1B[40m");
  // The cursor moves stand in for spaces: 23 + 14 title characters + 22 gives the inner width of
  // 59.
  lines.push_back(std::string("\x1B[41m\x1B[9C") + "\xBA" + "\x1B[23C\x1B[34;40mSKORV BULLETIN" +
                  "\x1B[22C\x1B[33;41m" + "\xBA" + "\x1B[40m");
  for (size_t i = 2; i <= 6; ++i) {
    // Index 17 skips the 10-space margin, the bar and 6 spaces, which the colour line replaces
    // with a cursor move of 6. The 53 characters taken end just before the closing bar at index
    // 70, and 6 + 53 is again 59.
    lines.push_back(std::string("\x1B[41m\x1B[9C") + "\xBA" + "\x1B[6C\x1B[34;40m" +
                    kExamplePlainLines[i].substr(17, 53) + "\x1B[33;41m" + "\xBA" + "\x1B[40m");
  }
  lines.push_back(colourDivider());
  // The columns are 9 + 4 + 16 = 29, 3 + 7 + 4 = 14 and 3 + 9 + 2 = 14 wide, so the separators
  // stand under the joints of the divider.
  lines.push_back(std::string("\x1B[41m\x1B[9C") + "\xBA" +
                  "\x1B[9C\x1B[34;40mName\x1B[16C\x1B[33m" + "\xB3" +
                  "   \x1B[34mUploads    \x1B[33m" + "\xB3" + "   \x1B[34mDownloads  \x1B[33;41m" +
                  "\xBA" + "\x1B[40m");
  lines.push_back(colourDivider());
  return lines;
}

// The caller passes finished columns: 27 characters for the name, including its leading space, and
// 4 for each counter. Two spaces before the name make 29, and the spaces around each counter make
// 14, so a column of another length would shift the frame.
std::string colourUserLine(const std::string& nameColumn, const std::string& uploads,
                           const std::string& downloads) {
  return std::string("\x1B[41m\x1B[9C") + "\xBA" + "\x1B[40m \x1B[34;40m " + nameColumn +
         "\x1B[33m" + "\xB3" + "    " + uploads + "  \x1B[33m    " + "\xB3" + "      " + downloads +
         "    \x1B[41m" + "\xBA" + "\x1B[40m";
}

std::string colourFooter() {
  // The footer ends with a full attribute reset, where the lines above end by setting a black
  // background.
  return std::string("\x1B[41m\x1B[9C") + "\xD3" + repeated("\xC4", 29) + "\xC1" +
         repeated("\xC4", 14) + "\xC1" + repeated("\xC4", 14) + "\xBD" + "\x1B[0m";
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& line : lines) s += line + "\r\n";
  return s;
}

// The file's lines without their CR LF; a line not ended by CR LF fails the test.
std::vector<std::string> splitLines(const std::string& bytes) {
  // Takes "a\r\nb" to the single line "a" plus a recorded failure, so an unfinished tail also
  // shows up as a missing line in the callers' size checks. Two line ends in a row give an empty
  // line.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "line without CR LF: " << bytes.substr(start);
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::vector<std::string> plainLinesChecked() {
  std::vector<std::string> lines = splitLines(readWholeFile("SKORV.bbs"));
  // 10 spaces, a bar, 59 inner characters and a bar make 71. The tests below cut columns out by
  // fixed index, which only means something at this width. The check does not stop the test, so
  // several bad lines are all reported.
  for (const std::string& line : lines) EXPECT_EQ(line.size(), 71u) << '"' << line << '"';
  return lines;
}

UserRecord userNamed(const std::string& name, uint8_t level) {
  UserRecord user;
  // Bytes that do not fit into userName are dropped, and the bytes after a shorter name keep the
  // value they have in a new record. The cast keeps code page bytes such as 0xE1 intact where char
  // is signed.
  for (size_t i = 0; i < name.size() && i < user.userName.size(); ++i) {
    user.userName[i] = static_cast<uint8_t>(name[i]);
  }
  user.accessLevel = level;
  return user;
}

// The directory is declared first, so it is constructed before the bulletins and destroyed after
// them.
struct BulletinTest : ::testing::Test {
  ScratchDirectory directory;
  Bulletins bulletins;
  ConfigRecord config;

  BulletinTest() {
    // The tests list users by giving them this same level. Any other level byte, even the
    // lower-case 'h', keeps a user off the bulletin.
    config.bulletinLevel = 'H';
    config.createBulletin = 1;
  }

  // The user's line when the run's decision lists the user, with the counters it shows.
  dos::FileFailure listIfHeld(const UserRecord& user) {
    const Verdict verdict = decide(user, config);
    // An unlisted user gives an empty FileFailure, which counts as success, so callers can treat
    // skipped and written users alike.
    if (!verdict.listed) return {};
    return writeBulletinLine(bulletins, user, verdict.shownUploads, verdict.shownDownloads);
  }

  // A whole bulletin run over these users.
  void writeBulletin(const std::vector<UserRecord>& users) {
    // Header and footer are not asked for here, yet must be in the files: the bulletin calls
    // supply them. The files are closed before they are put in place, so buffered lines are
    // written out first. A failed ASSERT leaves only this helper, and the calling test still goes
    // on to its own checks.
    ASSERT_FALSE(openBulletins(bulletins, {}).failed());
    for (const UserRecord& user : users) {
      ASSERT_FALSE(listIfHeld(user).failed());
    }
    ASSERT_FALSE(closeBulletins(bulletins).failed());
    ASSERT_FALSE(dos::putInPlace(bulletins.plain).failed());
    ASSERT_FALSE(dos::putInPlace(bulletins.colour).failed());
  }
};

TEST_F(BulletinTest, OneListedUserGivesTheExampleInBothFiles) {
  UserRecord user = userNamed("JOHN SMITH", 'H');
  user.filesUploaded = 3;
  user.filesDownloaded = 45;
  // The kilobyte counters differ from the file counters, so showing the wrong pair under kind 'F'
  // would change both columns.
  user.kbUploaded = 999;
  user.kbDownloaded = 888;
  config.ratioKind = 'F';
  writeBulletin({user});

  EXPECT_EQ(readWholeFile("SKORV.bbs"), joinLines(kExamplePlainLines));
  std::vector<std::string> colour = colourHeader();
  colour.push_back(colourUserLine(" JOHN SMITH" + std::string(16, ' '), "   3", "  45"));
  colour.push_back(colourFooter());
  EXPECT_EQ(readWholeFile("SKORV.cbs"), joinLines(colour));
}

TEST_F(BulletinTest, NoListedUserLeavesHeaderAndFooterOnly) {
  // 'G' is the letter just below the configured 'H', and 'h' differs only in case. Neither is
  // listed, so the level is compared as an exact byte.
  writeBulletin({userNamed("SOMEONE ELSE", 'G'), userNamed("HELD IN LOWER CASE", 'h')});

  std::vector<std::string> plain(kExamplePlainLines.begin(),
                                 kExamplePlainLines.begin() + kHeaderLines);
  plain.push_back(kExamplePlainLines.back());
  EXPECT_EQ(readWholeFile("SKORV.bbs"), joinLines(plain));
  std::vector<std::string> colour = colourHeader();
  colour.push_back(colourFooter());
  EXPECT_EQ(readWholeFile("SKORV.cbs"), joinLines(colour));
}

TEST_F(BulletinTest, ListsOnlyUsersAtTheBulletinLevelInFileOrder) {
  // Unlisted users stand between the listed ones, so a skipped user that left a gap or a blank
  // line would break the line count or the order.
  writeBulletin({userNamed("FIRST", 'H'), userNamed("NOT HELD", 'I'), userNamed("SECOND", 'H'),
                 userNamed("LEVEL ZERO", 0), userNamed("THIRD", 'H')});

  const std::vector<std::string> plain = plainLinesChecked();
  ASSERT_EQ(plain.size(), kHeaderLines + 4);
  // The name column starts at index 13, after the margin, the bar and two spaces. Its 27
  // characters are one leading space and 26 bytes of name.
  EXPECT_EQ(plain[10].substr(13, 27), " FIRST                     ");
  EXPECT_EQ(plain[11].substr(13, 27), " SECOND                    ");
  EXPECT_EQ(plain[12].substr(13, 27), " THIRD                     ");

  const std::vector<std::string> colour = splitLines(readWholeFile("SKORV.cbs"));
  ASSERT_EQ(colour.size(), kHeaderLines + 4);
  for (size_t i = 10; i < 13; ++i) {
    // The expected colour line reuses the column cut from the plain file, so both files must show
    // the same user in the same place.
    EXPECT_EQ(colour[i], colourUserLine(plain[i].substr(13, 27), "   0", "   0")) << i;
  }
}

struct CounterCase {
  const char* label;
  uint8_t ratioKind;
  int16_t filesUploaded;
  int16_t filesDownloaded;
  int16_t kbUploaded;
  // Unsigned, unlike the other three counters, so values above 32767 must not turn negative on
  // their way to the column.
  uint16_t kbDownloaded;
  const char* uploads;  // the 4-character columns expected
  const char* downloads;
};

TEST_F(BulletinTest, CountersFollowTheRatioKindAndFillFourColumns) {
  // A value longer than four characters keeps its first four, sign included: 12345 shows as 1234
  // and -32768 as -327. The last two rows tell unsigned from signed reading: 65535 must show as
  // 6553, where a signed 16-bit reading would give "  -1".
  const CounterCase cases[] = {
      {"files, 3 and 45", 'F', 3, 45, 700, 800, "   3", "  45"},
      {"lower-case f counts files", 'f', 7, 8, 700, 800, "   7", "   8"},
      {"B counts kilobytes", 'B', 7, 8, 700, 800, " 700", " 800"},
      {"lower-case b counts kilobytes", 'b', 7, 8, 700, 800, " 700", " 800"},
      {"any other kind counts kilobytes", 'X', 7, 8, 700, 800, " 700", " 800"},
      {"kind NUL counts kilobytes", 0, 7, 8, 700, 800, " 700", " 800"},
      {"zero", 'F', 0, 0, 1, 1, "   0", "   0"},
      {"five digits lose the last", 'F', 12345, -5, 0, 0, "1234", "  -5"},
      {"widest whole values", 'F', 9999, -999, 0, 0, "9999", "-999"},
      {"long negatives are cut", 'F', -1234, -32768, 0, 0, "-123", "-327"},
      {"kilobytes downloaded are unsigned", 'B', 0, 0, -32768, 65535, "-327", "6553"},
      {"kilobytes downloaded above 32767", 'B', 0, 0, 32767, 32768, "3276", "3276"},
  };
  for (const CounterCase& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDirectory own;  // each case writes its own pair of files
    // All cases share one fixture object, so the state left by the previous case's closed files is
    // replaced before the next open.
    bulletins = Bulletins{};
    config.ratioKind = c.ratioKind;
    UserRecord user = userNamed("COUNTED", 'H');
    user.filesUploaded = c.filesUploaded;
    user.filesDownloaded = c.filesDownloaded;
    user.kbUploaded = c.kbUploaded;
    user.kbDownloaded = c.kbDownloaded;
    writeBulletin({user});

    const std::vector<std::string> plain = plainLinesChecked();
    ASSERT_EQ(plain.size(), kHeaderLines + 2);
    // Uploads start at 45, after the bar at 40 and four spaces. Downloads start at 62, after the
    // bar at 55 and six spaces.
    EXPECT_EQ(plain[10].substr(45, 4), c.uploads);
    EXPECT_EQ(plain[10].substr(62, 4), c.downloads);
    const std::vector<std::string> colour = splitLines(readWholeFile("SKORV.cbs"));
    ASSERT_EQ(colour.size(), kHeaderLines + 2);
    EXPECT_EQ(colour[10], colourUserLine(plain[10].substr(13, 27), c.uploads, c.downloads));
  }
}

struct NameCase {
  const char* label;
  std::string stored;  // the bytes of userName, NUL-filled to 31
  std::string shown;   // the 26 characters expected after the leading space
};

TEST_F(BulletinTest, NameColumnShowsTwentySixBytesWithNulAsSpace) {
  // The text with a NUL inside needs its length of 5 given, because a plain literal would end at
  // the NUL and store only "AB". The code page row has 8 bytes, so 18 spaces fill its column to
  // 26.
  const NameCase cases[] = {
      {"10 letters and NULs", "JOHN SMITH", "JOHN SMITH" + std::string(16, ' ')},
      {"30 letters", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {"bytes 27 to 31 never shown", std::string(26, 'N') + "#####", std::string(26, 'N')},
      {"NUL inside the name", std::string("AB\0CD", 5), "AB CD" + std::string(21, ' ')},
      {"no name at all", "", std::string(26, ' ')},
      {"control and code page 437 bytes kept", "\x01\x07\x1B\x7F\x8E\xE1\xFF|",
       "\x01\x07\x1B\x7F\x8E\xE1\xFF|" + std::string(18, ' ')},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDirectory own;
    bulletins = Bulletins{};
    writeBulletin({userNamed(c.stored, 'H')});

    const std::vector<std::string> plain = plainLinesChecked();
    ASSERT_EQ(plain.size(), kHeaderLines + 2);
    EXPECT_EQ(plain[10].substr(13, 27), " " + c.shown);
    // Together with the name column at 13 to 39, this prefix and the tail from index 40 cover the
    // whole line, so a name byte spilling out of its column is caught.
    EXPECT_EQ(plain[10].substr(0, 13), "          |  ");
    EXPECT_EQ(plain[10].substr(40), "|       0      |         0    |");
    const std::vector<std::string> colour = splitLines(readWholeFile("SKORV.cbs"));
    ASSERT_EQ(colour.size(), kHeaderLines + 2);
    EXPECT_EQ(colour[10], colourUserLine(" " + c.shown, "   0", "   0"));
  }
}

// A counter as its 4-character column: spaces in front, or its first 4 characters.
std::string counterColumn(int32_t value) {
  // The sign counts as a character: 45 becomes "  45", -999 fills the column exactly, and -1234
  // becomes "-123".
  const std::string digits = std::to_string(value);
  return digits.size() < 4 ? std::string(4 - digits.size(), ' ') + digits : digits.substr(0, 4);
}

// Every value a counter can be shown with, and the ends of the columns' 32-bit range, in both
// columns, each as its decimal text would make it.
TEST_F(BulletinTest, EveryCounterValueFillsItsColumnAsItsDecimalText) {
  std::vector<int32_t> values = {
      std::numeric_limits<int32_t>::min(), -1000000, -100000, 100000, 1000000,
      std::numeric_limits<int32_t>::max()};
  // The range joins what a signed and an unsigned 16-bit counter can hold, 98304 values, which
  // with the six above makes 98310 lines.
  for (int32_t v = -32768; v <= 65535; ++v) values.push_back(v);
  const UserRecord user = userNamed("COUNTED", 'H');
  ASSERT_FALSE(openBulletins(bulletins, {}).failed());
  for (size_t i = 0; i < values.size(); ++i) {
    // Downloads run through the same list backwards. The first line pairs the smallest 32-bit
    // value with 65535, so exchanged columns would not go unnoticed.
    const int32_t downloads = values[values.size() - 1 - i];
    // The line is written directly, not through decide, because the 16-bit fields of a user record
    // cannot hold the ends of the 32-bit range.
    ASSERT_FALSE(writeBulletinLine(bulletins, user, values[i], downloads).failed());
  }
  ASSERT_FALSE(closeBulletins(bulletins).failed());
  ASSERT_FALSE(dos::putInPlace(bulletins.plain).failed());
  ASSERT_FALSE(dos::putInPlace(bulletins.colour).failed());

  const std::vector<std::string> plain = splitLines(readWholeFile("SKORV.bbs"));
  ASSERT_EQ(plain.size(), kHeaderLines + values.size() + 1);
  for (size_t i = 0; i < values.size(); ++i) {
    const int32_t downloads = values[values.size() - 1 - i];
    const std::string& line = plain[kHeaderLines + i];
    // A fatal check stops at the first wrong line instead of reporting up to 98310 of them.
    ASSERT_EQ(line.substr(45, 4), counterColumn(values[i])) << "uploads " << values[i];
    ASSERT_EQ(line.substr(62, 4), counterColumn(downloads)) << "downloads " << downloads;
  }
}

// Listed users of every name length and counter width, through the write buffer's end many
// times over in both files, are written whole and in order.
TEST_F(BulletinTest, LinesPastTheWriteBufferKeepEveryByte) {
  config.ratioKind = 'F';
  std::vector<UserRecord> users;
  std::vector<std::string> plain(kExamplePlainLines.begin(),
                                 kExamplePlainLines.begin() + kHeaderLines);
  std::vector<std::string> colour = colourHeader();
  for (int i = 0; i < 12000; ++i) {
    // Lengths run from 0 to 30 and letters from A to Z. As 31 and 26 share no factor, length and
    // letter keep pairing up differently, which makes a lost or repeated line visible.
    const std::string name =
        std::string(static_cast<size_t>(i % 31), static_cast<char>('A' + i % 26));
    UserRecord user = userNamed(name, 'H');
    // Runs from -30000 to 29995, so the cast to 16 bits loses nothing and the decimal text is
    // between one and six characters long.
    user.filesUploaded = static_cast<int16_t>(i * 5 - 30000);
    user.filesDownloaded = static_cast<int16_t>(i % 1000);
    users.push_back(user);
    std::string nameColumn(27, ' ');  // a space and 26 characters of the name
    // Copying to the second position keeps the leading space, and a name of 27 to 30 letters is
    // cut to the 26 that are shown.
    std::copy_n(name.begin(), std::min<size_t>(name.size(), 26), nameColumn.begin() + 1);
    const std::string uploads = counterColumn(user.filesUploaded);
    const std::string downloads = counterColumn(user.filesDownloaded);
    plain.push_back("          |  " + nameColumn + "|    " + uploads + "      |      " + downloads +
                    "    |");
    colour.push_back(colourUserLine(nameColumn, uploads, downloads));
  }
  plain.push_back(kExamplePlainLines.back());
  colour.push_back(colourFooter());
  writeBulletin(users);

  const std::string plainFile = readWholeFile("SKORV.bbs");
  // 12011 lines of 73 bytes, line ends included, make 876803 bytes, above the 786432 required
  // here.
  ASSERT_GT(plainFile.size(), 3u * 256 * 1024);
  const std::vector<std::string> plainWritten = splitLines(plainFile);
  ASSERT_EQ(plainWritten.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(plainWritten[i], plain[i]) << "line " << i;
  const std::vector<std::string> colourWritten = splitLines(readWholeFile("SKORV.cbs"));
  ASSERT_EQ(colourWritten.size(), colour.size());
  for (size_t i = 0; i < colour.size(); ++i) {
    ASSERT_EQ(colourWritten[i], colour[i]) << "line " << i;
  }
}

TEST_F(BulletinTest, AUserLineThatCannotBeWrittenIsTheFailedOperationStop) {
  struct FullCase {
    const char* label;
    // A pointer to member lets one loop body reach either the plain or the colour file of the
    // current bulletins.
    dos::Replacement Bulletins::*file;  // the file whose disk is full
    std::string stopLine;
  };
  const FullCase cases[] = {
      {"plain file", &Bulletins::plain, "Runtime error 101 at write SKORV.bbs."},
      {"colour file", &Bulletins::colour, "Runtime error 101 at write SKORV.cbs."},
  };
  for (const FullCase& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDirectory own;
    bulletins = Bulletins{};
    ASSERT_FALSE(openBulletins(bulletins, {}).failed());
    // From here on the file's bytes go to a device that is always full.
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    // The open file keeps its descriptor number but now refers to the full device, so the writer
    // carries on unaware and its next real write fails for lack of space. The extra descriptor can
    // then be closed, as the duplicate stays open.
    ASSERT_GE(dup2(full, (bulletins.*c.file).file.fd), 0);
    ::close(full);

    const UserRecord user = userNamed("HELD", 'H');
    dos::FileFailure f;
    int written = 0;
    // The count includes the call that failed, and the upper limit ends the loop if no write ever
    // fails.
    for (; written < 100000 && !f.failed(); ++written) f = listIfHeld(user);
    EXPECT_EQ(f.error, dos::kDiskFull);
    EXPECT_GT(written, 1) << "the first lines wait in the buffer";
    EXPECT_EQ(dos::runtimeErrorLine(f.error, std::string(f.operation) + " " + std::string(f.file)),
              c.stopLine);
    // The failed write must leave both files open. Only the not-open answer is ruled out, since
    // closing may itself fail while lines for the full device are still waiting.
    EXPECT_NE(dos::close(bulletins.plain.file), dos::kFileNotOpen);
    EXPECT_NE(dos::close(bulletins.colour.file), dos::kFileNotOpen);
  }
}

// A name that cannot be created: a directory of that name, or a read-only file.
enum class Blocker { kDirectory, kReadOnlyFile };

struct CreationCase {
  const char* label;
  const char* blocked;  // the file name in the way, spelled as on the disk
  Blocker blocker;
  // True when the plain file is created before the colour file fails, which decides both the name
  // reported and the working file left behind.
  bool plainCreated;
};

TEST_F(BulletinTest, FailedCreationIsTheFailedOperationStop) {
  // The row spelled skorv.BBS must still block SKORV.bbs, so names are matched without regard to
  // case. The failure nevertheless reports the program's own spelling.
  const CreationCase cases[] = {
      {"plain file is a directory", "SKORV.bbs", Blocker::kDirectory, false},
      {"plain file is read-only, other case", "skorv.BBS", Blocker::kReadOnlyFile, false},
      {"colour file is a directory", "SKORV.cbs", Blocker::kDirectory, true},
      {"colour file is read-only", "SKORV.cbs", Blocker::kReadOnlyFile, true},
  };
  for (const CreationCase& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDirectory own;
    bulletins = Bulletins{};
    if (c.blocker == Blocker::kDirectory) {
      std::filesystem::create_directory(c.blocked);
    } else {
      writeWholeFile(c.blocked, "kept");
      ASSERT_EQ(chmod(c.blocked, 0444), 0);
    }

    const dos::FileFailure f = openBulletins(bulletins, {});
    EXPECT_EQ(f.error, dos::kAccessDenied);
    EXPECT_EQ(f.operation, "create");
    EXPECT_EQ(f.file, c.plainCreated ? "SKORV.cbs" : "SKORV.bbs");
    if (c.blocker == Blocker::kReadOnlyFile) {
      EXPECT_EQ(readWholeFile(c.blocked), "kept");
    }
    if (c.plainCreated) {
      // The plain file was already made under its working name when the colour file failed.
      // Closing it here succeeds, so the failed open had left it open for the caller.
      EXPECT_TRUE(std::filesystem::is_regular_file("$$SKORV!.BBS"));
      EXPECT_EQ(dos::close(bulletins.plain.file), dos::kOk);
    } else {
      EXPECT_FALSE(std::filesystem::exists("$$SKORV!.BBS"));
    }
    EXPECT_FALSE(std::filesystem::exists("$$SKORV!.CBS"));
  }
}

}  // namespace
}  // namespace skorv
