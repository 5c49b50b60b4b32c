/*
 * Runs the complete setup program through runSetup, against real files in a scratch directory but
 * with a ScriptedDevice for keys and screen. A test first lays out the files it needs, then calls
 * run with a key script, and afterwards checks the exit code, the directory entries, the bytes of
 * SKORV.cfg and, where it matters, the screen or the streamed text. The codes met here are 0 for a
 * normal end or an abort, 255 for a break, and the number of the runtime error otherwise. Checking
 * the directory listing as well as the file shows that no temporary file stays behind.
 */
#include "setup/setup_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "tests/setup/setup_screen.h"
#include "tests/support/console_snapshot.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/scripted_device.h"
#include "tests/support/table_cases.h"

namespace skorv {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr char kBreak = '\x03';  // in a key script: a Ctrl-Break arriving at that point

// The program run in a fresh empty directory, with its keys from a script.
class SetupProgram : public testing::Test {
 protected:
  // Queues the script completely before the program starts, then returns the program's exit code.
  // A script that runs out before the program ends counts as a break, as the case
  // EndOfInputIsABreak shows.
  int run(std::string_view keys) {
    for (char k : keys) {
      if (k == kBreak) {
        dev.keys.push_back(ScriptedDevice::kCtrlBreak);
      } else {
        // Through unsigned char, so that a byte above 127 does not become a negative key code
        // where char is signed.
        dev.keys.push_back(static_cast<unsigned char>(k));
      }
    }
    RunLog log;
    return runSetup(console, log);
  }

  // File names are relative, here and in the other helpers, so they refer to the scratch directory
  // as the current one.
  static void writeFile(const std::string& name, const Bytes& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  // Returns nullopt for a file that cannot be opened, which keeps a missing file distinct from an
  // empty one.
  static std::optional<Bytes> readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return std::nullopt;
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // Sorted, because directory_iterator promises no order. The entries "." and ".." are not part of
  // what it delivers.
  static std::vector<std::string> entries() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The exact contents SKORV.cfg must have for this record, as a vector so that it compares
  // directly with readFile.
  static Bytes bytesOf(const ConfigRecord& config) {
    const ConfigBytes b = encodeConfig(config);
    return Bytes(b.begin(), b.end());
  }
  // Dates the file far in the past, so that a rewrite shows in the time stamp even if it happens
  // at once and with the same bytes.
  static void setOldModificationTime(const std::string& name) {
    // The first entry is the access time, the second the modification time.
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
  }
  static timespec modificationTime(const std::string& name) {
    struct stat st {};
    EXPECT_EQ(stat(name.c_str(), &st), 0);
    return st.st_mtim;
  }

  // Declared before console, whose initializer uses it.
  ScriptedDevice dev;
  Console console = makeConsole(dev.device());

 private:
  test_support::ScratchDirectory directory_;
};

// A loaded record with every field away from its default and reserved bytes that must survive.
ConfigRecord sampleConfig() {
  ConfigRecord c;
  c.ratioKind = 'B';
  c.freeAllowance = 250;
  c.ratioLimit = 3;
  // A nonzero value other than 1: it must be written back as loaded, not reduced to 1.
  c.autoDowngrade = 2;
  c.createBulletin = 1;
  c.bulletinLevel = 'H';
  c.autoUpgrade = 1;
  c.downgradeLevel = 'D';
  c.reinstateLevel = 'R';
  c.exemptLevel = 'E';
  // Each reserved byte gets a value of its own, so a shifted or swapped byte would show as well as
  // a lost one.
  for (size_t i = 0; i < c.reserved.size(); ++i) c.reserved[i] = static_cast<uint8_t>(0xA0 + i);
  return c;
}

struct KeysCase {
  std::string name;
  std::string keys;
  int exitCode;
  std::optional<ConfigRecord> written;  // nullopt: no file may exist afterwards
};

void PrintTo(const KeysCase& c, std::ostream* os) {
  *os << c.name;
}

// Joins the fixture with the table parameter; WithParamInterface adds the parameter without
// bringing in a second testing::Test base.
class SetupKeys : public SetupProgram, public testing::WithParamInterface<KeysCase> {};

TEST_P(SetupKeys, EndWithTheRightCodeAndFile) {
  const KeysCase& c = GetParam();
  EXPECT_EQ(run(c.keys), c.exitCode);
  if (c.written) {
    // Exactly one entry, so a leftover SKORV.$$$ fails the case as well.
    EXPECT_EQ(entries(), std::vector<std::string>{"SKORV.cfg"});
    EXPECT_EQ(readFile("SKORV.cfg"), bytesOf(*c.written));
  } else {
    EXPECT_EQ(entries(), std::vector<std::string>{});
  }
}

ConfigRecord changed(void (*change)(ConfigRecord&)) {
  ConfigRecord c;
  change(c);
  return c;
}

// The explicit length 2 is needed because the string would otherwise end at its leading 0. The
// second byte of this key equals the letter A, and that of Ctrl-F8 the letter e.
const std::string kF7 = std::string("\0A", 2);      // 0, scan code 65
const std::string kCtrlF8 = std::string("\0e", 2);  // 0, scan code 101
const std::string kF1 = std::string("\0;", 2);      // 0, scan code 59

// The scripts mix menu keys and answers. In "56q\r7r\rE", 5 switches autoUpgrade on, 6 is refused
// without reading, so q and "\r" reach the menu and do nothing, and 7 with r goes the same way;
// only autoUpgrade differs at the end. In "2100000\r2abc\rE" the stored 100000 falls back to 0
// through the refused second answer. In "9\rA\rE" the empty answer ends at its own "\r", so A
// aborts and the E after it is never acted on.
INSTANTIATE_TEST_SUITE_P(
    Table, SetupKeys,
    testing::Values(
        KeysCase{"OnlyE", "E", 0, ConfigRecord{}}, KeysCase{"OnlySmallE", "e", 0, ConfigRecord{}},
        KeysCase{"OnlyA", "A", 0, std::nullopt}, KeysCase{"OnlySmallA", "a", 0, std::nullopt},
        KeysCase{"OtherKeysOnlyRedraw", "xB \r0:" + kF1 + "E", 0, ConfigRecord{}},
        KeysCase{"F7Aborts", "12\r" + kF7, 0, std::nullopt},
        KeysCase{"CtrlF8Writes", "1" + kCtrlF8, 0,
                 changed([](ConfigRecord& c) { c.ratioKind = 'B'; })},
        KeysCase{"RatioKindTwice", "11E", 0, ConfigRecord{}},
        KeysCase{"Allowance", "2100000\rE", 0,
                 changed([](ConfigRecord& c) { c.freeAllowance = 100000; })},
        KeysCase{"AllowanceRefused", "2100000\r2abc\rE", 0, ConfigRecord{}},
        KeysCase{"RatioFolded", "3 70000\rE", 0,
                 changed([](ConfigRecord& c) { c.ratioLimit = 4464; })},
        KeysCase{"RatioRefusedKeepsAllowance", "27\r3x\rE", 0,
                 changed([](ConfigRecord& c) { c.freeAllowance = 7; })},
        KeysCase{"AutomaticModes", "45E", 0,
                 changed([](ConfigRecord& c) { c.autoDowngrade = c.autoUpgrade = 1; })},
        KeysCase{"LevelsNeedAutoDowngrade", "56q\r7r\rE", 0,
                 changed([](ConfigRecord& c) { c.autoUpgrade = 1; })},
        KeysCase{"LevelsWithAutoDowngrade", "46qx\r7r\rE", 0, changed([](ConfigRecord& c) {
                   c.autoDowngrade = 1;
                   c.downgradeLevel = 'q';
                   c.reinstateLevel = 'r';
                 })},
        KeysCase{"BulletinOffKeepsItsLevel", "8Z\r8E", 0,
                 changed([](ConfigRecord& c) { c.bulletinLevel = 'Z'; })},
        KeysCase{"BulletinOnAgainAsksAgain", "8Z\r88Y\rE", 0, changed([](ConfigRecord& c) {
                   c.createBulletin = 1;
                   c.bulletinLevel = 'Y';
                 })},
        // An empty answer keeps the level, and the menu takes the next key at once.
        KeysCase{"EmptyLevelAnswerKeepsTheLevel", "9\rE", 0, ConfigRecord{}},
        KeysCase{"EmptyLevelAnswerReturnsToTheMenu", "9\rA\rE", 0, std::nullopt},
        KeysCase{"EndOfInputIsABreak", "1", 255, std::nullopt},
        KeysCase{"BreakAtTheMenu", std::string("12\r") + kBreak + "E", 255, std::nullopt},
        KeysCase{"BreakDuringAnAnswer", std::string("21") + kBreak + "2\rE", 255, std::nullopt}),
    test_support::caseName<KeysCase>);

TEST_F(SetupProgram, LoadedFileIsShownAndRewrittenAsOneRecord) {
  Bytes file = bytesOf(sampleConfig());
  // The record takes 39 bytes; the file written back must have lost this extra one.
  file.push_back(0x5A);  // a 40th byte, ignored
  writeFile("SKORV.cfg", file);
  EXPECT_EQ(run("E"), 0);
  EXPECT_EQ(readFile("SKORV.cfg"), bytesOf(sampleConfig()));
  // The menu's cells stay on the screen after the program has ended, so the loaded values can be
  // read here.
  EXPECT_EQ(innerRows(console.screen, 4, 5),
            (std::vector<std::string>{" 1:  FILE OR KILOBYTE RATIO       CURRENT SETTING| BYTE",
                                      " 2:  # OF FILES OR KILOBYTES FREE CURRENT SETTING| 250"}));
  EXPECT_EQ(entries(), std::vector<std::string>{"SKORV.cfg"});
}

// Ten bytes are fewer than a record. The program must stop with 100 and leave the file alone
// instead of filling the gap with defaults and writing it back.
TEST_F(SetupProgram, ShortFileStopsBeforeAnyMenu) {
  const Bytes file(10, 'F');
  writeFile("SKORV.cfg", file);
  EXPECT_EQ(run("E"), 100);
  EXPECT_EQ(dev.streamed, "Runtime error 100 at read SKORV.cfg.\r\n");
  EXPECT_EQ(screenRows(console.screen, 0, 1),
            (std::vector<std::string>{"Runtime error 100 at read SKORV.cfg.", ""}));
  EXPECT_EQ(console.screen.at(9, 0).attr, 0x07) << "no frame was drawn";
  EXPECT_EQ(readFile("SKORV.cfg"), file);
  // The queued E is still there, so the program ended without waiting for input.
  EXPECT_EQ(dev.keys.size(), 1u) << "no key was read";
}

// A read-only file is not loaded: it holds ratio kind 'B', yet the menu shows FILE, the default.
// The failure is reported only when E tries to write, and the old contents survive.
TEST_F(SetupProgram, ReadOnlyFileShowsTheDefaultsAndRefusesTheWrite) {
  const Bytes file = bytesOf(sampleConfig());
  writeFile("SKORV.cfg", file);
  ASSERT_EQ(chmod("SKORV.cfg", 0444), 0);
  EXPECT_EQ(run("E"), 5);
  EXPECT_EQ(innerRows(console.screen, 4, 4)[0],
            " 1:  FILE OR KILOBYTE RATIO       CURRENT SETTING| FILE");
  EXPECT_NE(dev.streamed.find("SKORV-200 SET-UP PROGRAM"), std::string::npos);
  // The message pads the number to three digits, while the exit code is plain 5.
  EXPECT_TRUE(dev.streamed.ends_with("Runtime error 005 at create SKORV.cfg.\r\n"));
  EXPECT_EQ(readFile("SKORV.cfg"), file);
  EXPECT_EQ(entries(), std::vector<std::string>{"SKORV.cfg"});
  // The menu stays: the window is still the inner one.
  EXPECT_EQ(console.screen.window.left, 11);
}

// The directory's name differs from SKORV.cfg in case only and still counts as the same entry. The
// menu runs normally, and the write ends with 5 and leaves the directory in place.
TEST_F(SetupProgram, DirectoryOfThatNameRefusesTheWrite) {
  fs::create_directory("skorv.CFG");
  EXPECT_EQ(run("1E"), 5);
  EXPECT_TRUE(dev.streamed.ends_with("Runtime error 005 at create SKORV.cfg.\r\n"));
  EXPECT_TRUE(fs::is_directory("skorv.CFG"));
  EXPECT_EQ(entries(), std::vector<std::string>{"skorv.CFG"});
}

// Names are matched without regard to case, for loading and for writing. The loaded 'B' turns into
// 'F' by key 1, and no second file named SKORV.cfg appears.
TEST_F(SetupProgram, ExistingEntryInAnotherCaseKeepsItsSpelling) {
  writeFile("skorv.cfg", bytesOf(sampleConfig()));
  EXPECT_EQ(run("1E"), 0);
  ConfigRecord expected = sampleConfig();
  expected.ratioKind = 'F';
  EXPECT_EQ(entries(), std::vector<std::string>{"skorv.cfg"});
  EXPECT_EQ(readFile("skorv.cfg"), bytesOf(expected));
}

TEST_F(SetupProgram, LeftoverTemporaryFileIsReplaced) {
  // Longer than a record, so old bytes would remain at the end if the file were reused without
  // being emptied.
  writeFile("SKORV.$$$", Bytes(100, 0xEE));
  EXPECT_EQ(run("E"), 0);
  EXPECT_EQ(entries(), std::vector<std::string>{"SKORV.cfg"});
  EXPECT_EQ(readFile("SKORV.cfg"), bytesOf(ConfigRecord{}));
}

// The new record goes to SKORV.$$$ first. If that file cannot be created, the program stops with 5
// before SKORV.cfg is touched.
TEST_F(SetupProgram, ReadOnlyTemporaryFileStopsTheWriteAndKeepsTheOldFile) {
  const Bytes file = bytesOf(sampleConfig());
  writeFile("SKORV.cfg", file);
  writeFile("SKORV.$$$", Bytes(3, 0xEE));
  ASSERT_EQ(chmod("SKORV.$$$", 0444), 0);
  EXPECT_EQ(run("1E"), 5);
  EXPECT_EQ(readFile("SKORV.cfg"), file);
  EXPECT_EQ(readFile("SKORV.$$$"), Bytes(3, 0xEE));
}

TEST_F(SetupProgram, AbortLeavesTheFileAsItWas) {
  const Bytes file = bytesOf(sampleConfig());
  writeFile("SKORV.cfg", file);
  setOldModificationTime("SKORV.cfg");
  // Three changes are made before the abort: 1 toggles the ratio kind, 2 takes the answer 3, and 4
  // toggles autoDowngrade. They exist only in memory, so neither the bytes nor the time stamp may
  // move.
  EXPECT_EQ(run("123\r4a"), 0);
  EXPECT_EQ(readFile("SKORV.cfg"), file);
  EXPECT_EQ(modificationTime("SKORV.cfg").tv_sec, 1000000000);
  EXPECT_EQ(entries(), std::vector<std::string>{"SKORV.cfg"});
}

// E writes even when nothing was changed. The bytes are equal before and after, so only the time
// stamp can show it.
TEST_F(SetupProgram, WriteRewritesAnUnchangedFile) {
  const Bytes file = bytesOf(sampleConfig());
  writeFile("SKORV.cfg", file);
  setOldModificationTime("SKORV.cfg");
  EXPECT_EQ(run("e"), 0);
  EXPECT_EQ(readFile("SKORV.cfg"), file);
  EXPECT_GT(modificationTime("SKORV.cfg").tv_sec, 1000000000);
}

TEST_F(SetupProgram, AbortLeavesItsMessagesOnTheBottomRows) {
  EXPECT_EQ(run("A"), 0);
  const Screen& s = console.screen;
  // Two line ends on the bottom row scrolled the whole screen up two rows.
  EXPECT_EQ(screenRows(s, 0, 0)[0], "                          SKORV-200 SET-UP PROGRAM");
  // Rows are counted from 0 here, so these are the last three of the screen, while cursorOf counts
  // from 1 and gives the bottom row as 25.
  EXPECT_EQ(screenRows(s, 22, 24),
            (std::vector<std::string>{"YOU HAVE ABORTED INSTALL PROGRAM",
                                      "NO CHANGES WERE MADE............", ""}));
  // The loop covers blank cells too, whose colour the text comparison above cannot see.
  for (int y = 22; y <= 24; ++y) {
    for (int x = 0; x < Screen::kWidth; ++x) ASSERT_EQ(s.at(x, y).attr, 0x07) << x << "," << y;
  }
  EXPECT_EQ(cursorOf(s), (CursorAt{1, 25}));
}

TEST_F(SetupProgram, WriteLeavesTheMenuWithTheCursorOnRow23) {
  EXPECT_EQ(run("E"), 0);
  const Screen& s = console.screen;
  EXPECT_EQ(screenRows(s, 2, 2)[0], "                          SKORV-200 SET-UP PROGRAM");
  EXPECT_EQ(cursorOf(s), (CursorAt{1, 23}));
  // The window is the full screen again, unlike after a failed write, where the left edge stays at
  // 11.
  EXPECT_EQ(s.window.left, 0);
  EXPECT_EQ(s.window.bottom, Screen::kHeight - 1);
  EXPECT_TRUE(dev.streamed.ends_with("              CHOOSE OPTION TO CHANGE\r\n"))
      << "nothing is written after the menu";
}

TEST_F(SetupProgram, BreakWritesNothingAndShowsTheBreak) {
  const Bytes file = bytesOf(sampleConfig());
  writeFile("SKORV.cfg", file);
  // Key 1 has changed the record in memory before the break, and the E behind the break must not
  // be reached.
  EXPECT_EQ(run(std::string("1") + kBreak + "E"), 255);
  EXPECT_TRUE(dev.streamed.ends_with("^C\r\n"));
  EXPECT_EQ(readFile("SKORV.cfg"), file);
  EXPECT_EQ(entries(), std::vector<std::string>{"SKORV.cfg"});
}

// A full disk at the write: the stop with 101, the old file whole, no temporary file left.
TEST_F(SetupProgram, FullDiskKeepsTheOldFile) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child must run in this test's directory
  const Bytes file = bytesOf(sampleConfig());
  writeFile("SKORV.cfg", file);
  // The block runs in a forked child, so the ignored signal and the file size limit do not affect
  // later tests. With a limit of 0 each write of data fails; SIGXFSZ must be ignored, as it would
  // otherwise kill the process before the program sees the error. The child returns the program's
  // code only if the streamed text ends with the expected message, and 1 otherwise, so a single
  // exit code checks both. It leaves through _exit, which runs no destructors, so the scratch
  // directory is still there for the parent.
  EXPECT_EXIT(
      {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &limit);
        const int code = run("1E");
        _exit(dev.streamed.ends_with("Runtime error 101 at sync SKORV.$$$.\r\n") ? code : 1);
      },
      testing::ExitedWithCode(101), "");
  // Checked in the parent, which shares the directory but not the memory of the child: dev and
  // console here have seen nothing of that run.
  EXPECT_EQ(readFile("SKORV.cfg"), file);
  EXPECT_EQ(entries(), std::vector<std::string>{"SKORV.cfg"});
}

}  // namespace
}  // namespace skorv
