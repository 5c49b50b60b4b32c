// install's screens in a real terminal: the menu as drawn from the defaults and from a loaded
// file, every editor's prompt and its effect on the file written, the refusals, and the keys that
// end the program.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "install_session.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

const std::vector<std::string> kDefaultValues = {"FILE", "0", "0",     "FALSE", "FALSE",
                                                 "z",    "z", "FALSE", "z",     "z"};

ConfigFields loadedFields() {
  return {.ratioKind = 'B',
          .freeAllowance = 250,
          .ratioLimit = 3,
          .autoDowngrade = 1,
          .createBulletin = 1,
          .bulletinLevel = 'H',
          .autoUpgrade = 0,
          .downgradeLevel = 'D',
          .reinstateLevel = 'R',
          .exemptLevel = 'E',
          .reservedFill = 0x5A};
}

// Ends the session with 'E' and returns the file it wrote.
std::optional<std::string> writeAndRead(PtySession& session, const BoardDir& board) {
  EXPECT_TRUE(sendKeys(session, "E"));
  EXPECT_EQ(waitForExit(session, kProgramTimeout), exitedWith(0));
  return readFile(board, "SKORV.cfg");
}

// Pumps while the screen shows the text; returns how long it was since `start`, the moment
// before the keys that show it were sent, or nullopt at the timeout. Counting from the keys, not
// from when the test saw the text, a test slowed by a busy machine never measures too little.
std::optional<Milliseconds> shownFor(PtySession& session, std::string_view text,
                                     Clock::time_point start) {
  while (Clock::now() - start < kProgramTimeout) {
    if (!screenContains(snapshot(session), text)) {
      return std::chrono::duration_cast<Milliseconds>(Clock::now() - start);
    }
    pump(session, Milliseconds{20});
  }
  return std::nullopt;
}

TEST(InstallMenuTest, FirstMenuWithoutAFileShowsTheDefaults) {
  BoardDir board;
  auto session = startInstall(board);
  ASSERT_TRUE(session);
  const ScreenSnapshot snap = snapshot(*session);
  EXPECT_TRUE(showsRows(snap, 2, menuRows(settingRows(kDefaultValues))));
  EXPECT_EQ(rowText(snap, 1), "");
  for (int row = 19; row <= 25; ++row) EXPECT_EQ(rowText(snap, row), "") << row;
  EXPECT_TRUE(showsFrame(snap));
  EXPECT_EQ(snap.cursorRow, 19);
  EXPECT_EQ(snap.cursorColumn, 12);
  EXPECT_EQ(writeAndRead(*session, board), configBytes(setupDefaults()));
}

TEST(InstallMenuTest, LoadedFileIsShown) {
  BoardDir board;
  writeFile(board, "SKORV.cfg", configBytes(loadedFields()));
  auto session = startInstall(board);
  ASSERT_TRUE(session);
  const ScreenSnapshot snap = snapshot(*session);
  EXPECT_TRUE(showsRows(
      snap, 2,
      menuRows(settingRows({"BYTE", "250", "3", "TRUE", "FALSE", "D", "R", "TRUE", "H", "E"}))));
  EXPECT_TRUE(showsFrame(snap));
}

// A value that fills its row exactly wraps the cursor; the line end then leaves an empty row and
// every later line stands one row lower.
TEST(InstallMenuTest, SixCharacterAllowanceMovesTheRestDownOneRow) {
  BoardDir board;
  ConfigFields fields = setupDefaults();
  fields.freeAllowance = 100000;
  writeFile(board, "SKORV.cfg", configBytes(fields));
  auto session = startInstall(board);
  ASSERT_TRUE(session);
  std::vector<std::string> values = kDefaultValues;
  values[1] = "100000";
  std::vector<MenuRow> settings = settingRows(values);
  settings.insert(settings.begin() + 2, MenuRow{"", 7});
  const ScreenSnapshot snap = snapshot(*session);
  EXPECT_TRUE(showsRows(snap, 2, menuRows(settings)));
  EXPECT_EQ(snap.cursorRow, 20);
  EXPECT_EQ(snap.cursorColumn, 12);
  EXPECT_TRUE(showsFrame(snap));
}

TEST(InstallMenuTest, TogglesShowOnTheNextMenu) {
  BoardDir board;
  auto session = startInstall(board);
  ASSERT_TRUE(session);
  ASSERT_TRUE(sendKeys(*session, "145"));
  ASSERT_TRUE(
      waitForText(*session, "AUTO-UPGRADE MODE            CURRENT SETTING| TRUE", kProgramTimeout));
  EXPECT_TRUE(showsRows(
      snapshot(*session), 2,
      menuRows(settingRows({"BYTE", "0", "0", "TRUE", "TRUE", "z", "z", "FALSE", "z", "z"}))));
  ConfigFields expected = setupDefaults();
  expected.ratioKind = 'B';
  expected.autoDowngrade = 1;
  expected.autoUpgrade = 1;
  EXPECT_EQ(writeAndRead(*session, board), configBytes(expected));
}

// ---------------------------------------------------------------------------------------------
// The editors: what each asks, where the answer goes, and what the file then holds.

struct PromptCase {
  const char* name;
  ConfigFields before;
  std::string key;
  std::vector<MenuRow> prompt;  // from screen row 19, trailing blanks trimmed
  int cursorRow;
  int cursorColumn;
  std::string answer;
  ConfigFields after;
};

ConfigFields with(ConfigFields fields, void (*change)(ConfigFields&)) {
  change(fields);
  return fields;
}

TEST(InstallMenuTest, EditorsAskAndStoreTheAnswer) {
  const ConfigFields loaded = loadedFields();
  const PromptCase cases[] = {
      {"allowance",
       loaded,
       "2",
       {{"    ENTER # OF KILOBYTES OR FILES USERS MAY DOWNLOAD", 15},
        {"    BEFORE RATIO WILL BE INVOKED |", 15}},
       20,
       47,
       "-$10\r",
       with(loaded, [](ConfigFields& f) { f.freeAllowance = -16; })},
      {"ratio",
       loaded,
       "3",
       {{"    ENTER # OF KILOBYTES OR FILES USER DOWNLOADS BEFORE", 15},
        {"    1 KILOBYTE OR FILE SHOULD BE UPLOADED |", 15}},
       20,
       56,
       "40000\r",
       with(loaded, [](ConfigFields& f) { f.ratioLimit = -25536; })},
      {"downgrade level",
       loaded,
       "6",
       {{"         Remember GT is case sensitive!!", 9},
        {"      Enter access level you wish SKORV to be", 9},
        {"      lowered to |", 9}},
       21,
       31,
       "abc\r",
       with(loaded, [](ConfigFields& f) { f.downgradeLevel = 'a'; })},
      {"reinstate level",
       loaded,
       "7",
       {{"         Remember GT is case sensitive!!", 9},
        {"      Enter access level you wish SKORV to be", 9},
        {"      returned to |", 9}},
       21,
       32,
       "Z\r",
       with(loaded, [](ConfigFields& f) { f.reinstateLevel = 'Z'; })},
      {"bulletin switched on",
       setupDefaults(),
       "8",
       {{"  Please enter the access level that SKORV will use to", 9},
        {"  create the SKORV bulletin :", 9}},
       20,
       41,
       "Q\r",
       with(setupDefaults(),
            [](ConfigFields& f) {
              f.createBulletin = 1;
              f.bulletinLevel = 'Q';
            })},
      {"exempt level",
       loaded,
       "9",
       {{" ENTER USER ACCESS LEVEL: ALL USERS AT THIS LEVEL AND", 15},
        {" ABOVE WILL BE EXEMPT FROM RATIO!!!    REMEMBER GT IS", 15},
        {" CASE SENSITIVE!!! |", 15}},
       21,
       33,
       " x\r",
       with(loaded, [](ConfigFields& f) { f.exemptLevel = ' '; })},
  };
  for (const PromptCase& c : cases) {
    SCOPED_TRACE(c.name);
    BoardDir board;
    writeFile(board, "SKORV.cfg", configBytes(c.before));
    auto session = startInstall(board);
    ASSERT_TRUE(session);
    ASSERT_TRUE(sendKeys(*session, c.key));
    // The cursor goes to the answer once the prompt is drawn.
    ASSERT_TRUE(waitForScreen(
        *session,
        [&](const ScreenSnapshot& screen) {
          return screenContains(screen, c.prompt.back().text) && screen.cursorRow == c.cursorRow &&
                 screen.cursorColumn == c.cursorColumn;
        },
        "the prompt with the cursor at its answer", kProgramTimeout));
    EXPECT_TRUE(showsRows(snapshot(*session), 19, c.prompt));
    ASSERT_TRUE(sendKeys(*session, c.answer));
    ASSERT_TRUE(waitForText(*session, kChooseOption, kProgramTimeout));
    EXPECT_EQ(writeAndRead(*session, board), configBytes(c.after));
  }
}

// ---------------------------------------------------------------------------------------------
// Refusals: blinking red for 1500 ms, then the menu again.

struct RefusalCase {
  const char* name;
  ConfigFields before;
  std::string keys;
  int row;
  std::string text;
  ConfigFields after;
};

TEST(InstallMenuTest, RefusalsBlinkRedForOneAndAHalfSeconds) {
  const ConfigFields loaded = loadedFields();
  ConfigFields upgradeOnly = loaded;
  upgradeOnly.autoDowngrade = 0;
  upgradeOnly.autoUpgrade = 1;
  const RefusalCase cases[] = {
      {"invalid allowance", loaded, "212 \r", 21, " INVALID RESPONSE",
       with(loaded, [](ConfigFields& f) { f.freeAllowance = 0; })},
      {"invalid ratio keeps the allowance", loaded, "3\r", 21, " INVALID RESPONSE",
       with(loaded, [](ConfigFields& f) { f.ratioLimit = 0; })},
      {"downgrade level without automatic mode", upgradeOnly, "6", 19,
       "        Automatic mode must be set true", upgradeOnly},
      {"reinstate level with only auto-upgrade", upgradeOnly, "7", 19,
       "        Automatic mode must be set true", upgradeOnly},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    BoardDir board;
    writeFile(board, "SKORV.cfg", configBytes(c.before));
    auto session = startInstall(board);
    ASSERT_TRUE(session);
    const Clock::time_point sent = Clock::now();
    ASSERT_TRUE(sendKeys(*session, c.keys));
    ASSERT_TRUE(waitForText(*session, c.text, kProgramTimeout));
    EXPECT_TRUE(showsRows(snapshot(*session), c.row, {{c.text, 4, true}}));
    const std::optional<Milliseconds> shown = shownFor(*session, c.text, sent);
    ASSERT_TRUE(shown);
    EXPECT_GE(shown->count(), 1300);
    EXPECT_LE(shown->count(), 5000);  // the exact 1500 ms is checked on the scripted device
    // The menu comes back once the refusal is gone; it may take the next frame.
    EXPECT_TRUE(waitForText(*session, kChooseOption, kProgramTimeout));
    EXPECT_EQ(writeAndRead(*session, board), configBytes(c.after));
  }
}

TEST(InstallMenuTest, BulletinSwitchesOffSilentlyAndAsksWhenSwitchedOn) {
  BoardDir board;
  writeFile(board, "SKORV.cfg", configBytes(loadedFields()));
  auto session = startInstall(board);
  ASSERT_TRUE(session);
  ASSERT_TRUE(sendKeys(*session, "8"));
  ASSERT_TRUE(waitForText(*session, "CREATE SKORV BULLETIN        CURRENT SETTING| FALSE",
                          kProgramTimeout));
  // Option 1 is taken as a menu key, not as an answer: nothing was asked.
  ASSERT_TRUE(sendKeys(*session, "1"));
  ASSERT_TRUE(
      waitForText(*session, "FILE OR KILOBYTE RATIO       CURRENT SETTING| FILE", kProgramTimeout));
  EXPECT_EQ(rowText(snapshot(*session), 19), "") << "nothing is asked";
  ASSERT_TRUE(sendKeys(*session, "1"));
  ASSERT_TRUE(
      waitForText(*session, "FILE OR KILOBYTE RATIO       CURRENT SETTING| BYTE", kProgramTimeout));
  ASSERT_TRUE(sendKeys(*session, "8"));
  ASSERT_TRUE(waitForText(*session, "  create the SKORV bulletin :", kProgramTimeout));
  ASSERT_TRUE(sendKeys(*session, "R\r"));
  ASSERT_TRUE(
      waitForText(*session, "SKORV LEVEL                  CURRENT SETTING| R", kProgramTimeout));
  EXPECT_EQ(writeAndRead(*session, board),
            configBytes(with(loadedFields(), [](ConfigFields& f) { f.bulletinLevel = 'R'; })));
}

// An empty answer keeps the level the setting had, and the menu returns at once: the next key is
// a menu key again (a level of Enter would rank held users above every letter level).
TEST(InstallMenuTest, EmptyLevelAnswerKeepsTheLevelAndReturnsToTheMenu) {
  BoardDir board;
  auto session = startInstall(board);
  ASSERT_TRUE(session);
  ASSERT_TRUE(sendKeys(*session, "9"));
  ASSERT_TRUE(waitForText(*session, " CASE SENSITIVE!!! |", kProgramTimeout));
  ASSERT_TRUE(sendKeys(*session, "\r"));
  EXPECT_EQ(writeAndRead(*session, board), configBytes(setupDefaults()));
}

// ---------------------------------------------------------------------------------------------
// Keys that only redraw, and the keys that end the program.

TEST(InstallMenuTest, OtherKeysOnlyRedraw) {
  BoardDir board;
  auto session = startInstall(board);
  ASSERT_TRUE(session);
  // Option 1 after them, twice: once its second change shows, every key before it was taken.
  std::vector<std::string> byteValues = kDefaultValues;
  byteValues[0] = "BYTE";
  ASSERT_TRUE(sendKeys(*session, std::string("xB \r") + std::string(kF1) + "1"));
  ASSERT_TRUE(waitForScreen(
      *session,
      [&](const ScreenSnapshot& shown) {
        return static_cast<bool>(showsRows(shown, 2, menuRows(settingRows(byteValues))));
      },
      "option 1 at BYTE", kProgramTimeout));
  ASSERT_TRUE(sendKeys(*session, "1"));
  ASSERT_TRUE(waitForScreen(
      *session,
      [&](const ScreenSnapshot& shown) {
        return static_cast<bool>(showsRows(shown, 2, menuRows(settingRows(kDefaultValues))));
      },
      "option 1 at FILE again", kProgramTimeout));
  const ScreenSnapshot snap = snapshot(*session);
  EXPECT_TRUE(showsRows(snap, 2, menuRows(settingRows(kDefaultValues))));
  for (int row = 19; row <= 23; ++row) EXPECT_EQ(rowText(snap, row), "") << row;
  EXPECT_TRUE(showsFrame(snap));
  EXPECT_EQ(snap.cursorRow, 19);
  EXPECT_EQ(snap.cursorColumn, 12);
  EXPECT_EQ(writeAndRead(*session, board), configBytes(setupDefaults()));
}

// Both messages start on the bottom row: each line end scrolls the screen up one row.
void expectAbortScreen(const ScreenSnapshot& snap) {
  EXPECT_EQ(rowText(snap, 1), innerText("               SKORV-200 SET-UP PROGRAM")) << dump(snap);
  EXPECT_EQ(rowText(snap, 23), "YOU HAVE ABORTED INSTALL PROGRAM");
  EXPECT_EQ(rowText(snap, 24), "NO CHANGES WERE MADE............");
  EXPECT_EQ(rowText(snap, 25), "");
  for (int row = 23; row <= 24; ++row) {
    for (int column = 1; column <= 32; ++column) {
      const TextCell& cell = cellAt(snap, row, column);
      EXPECT_EQ(cell.foreground, 7) << row << "," << column;
      EXPECT_EQ(cell.background, 0) << row << "," << column;
      EXPECT_FALSE(cell.blink) << row << "," << column;
    }
  }
  EXPECT_EQ(snap.cursorRow, 25);
  EXPECT_EQ(snap.cursorColumn, 1);
}

// The keys that end the program: A, a and F7 abort, leaving the two messages and no file; E, e
// and Ctrl-F8 write, leaving the menu with the cursor on row 23.
TEST(InstallMenuTest, EndingKeysAbortOrWrite) {
  enum class Ending { kAbort, kWrite };
  const struct {
    std::string_view keys;
    Ending ending;
  } cases[] = {{"A", Ending::kAbort}, {"a", Ending::kAbort}, {kF7, Ending::kAbort},
               {"E", Ending::kWrite}, {"e", Ending::kWrite}, {kCtrlF8, Ending::kWrite}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.keys)));
    BoardDir board;
    auto session = startInstall(board);
    ASSERT_TRUE(session);
    ASSERT_TRUE(sendKeys(*session, c.keys));
    EXPECT_EQ(waitForExit(*session, kProgramTimeout), exitedWith(0));
    const ScreenSnapshot snap = snapshot(*session);
    if (c.ending == Ending::kAbort) {
      expectAbortScreen(snap);
      EXPECT_EQ(entries(board), std::vector<std::string>{});
    } else {
      EXPECT_TRUE(showsRows(snap, 2, menuRows(settingRows(kDefaultValues))));
      EXPECT_TRUE(showsFrame(snap));
      EXPECT_EQ(snap.cursorRow, 23);
      EXPECT_EQ(snap.cursorColumn, 1);
      EXPECT_EQ(readFile(board, "SKORV.cfg"), configBytes(setupDefaults()));
    }
  }
}

}  // namespace
}  // namespace e2e
