/*
 * Drives the option editors of the setup menu one at a time, without the menu loop. A test
 * prepares a ConfigRecord, draws the menu so that the cursor stands where an editor expects it,
 * queues the typed keys in a ScriptedDevice and calls the editor that optionEditorFor returns for
 * the menu digit. It then compares the outcome, the encoded record, the inner screen rows and the
 * recorded sleeps with the expected ones. Tables cover number answers and prompts; single tests
 * cover toggles, the choice of editor by key and a Ctrl-Break in the middle of an answer.
 */
#include "setup/option_editors.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "setup/menu.h"
#include "tests/setup/setup_screen.h"
#include "tests/support/scripted_device.h"
#include "tests/support/table_cases.h"

namespace skorv {
namespace {

// An editor run where the menu loop runs it: after a drawing of the menu, with the answer keys
// queued. The menu of the defaults leaves the cursor at the start of inner row 18.
struct EditorRun {
  // Must stay declared before console, whose initializer calls dev.device(): members are
  // initialized in declaration order.
  ScriptedDevice dev;
  Console console = makeConsole(dev.device());
  MenuState menu;
  ConfigRecord config;
  Outcome outcome = Outcome::proceed();

  // Set config before calling this, because both the drawing and the editor use it. The drawing
  // comes first since it places the cursor from which the prompt rows are counted. The typed text
  // must contain its own "\r" where an answer is to be ended.
  void run(uint8_t key, std::string_view typed) {
    drawMenu(console, config, menu);
    dev.type(typed);
    outcome = optionEditorFor(key)(console, config);
  }
  // Keys the editor did not consume, in order. An empty result shows that it read its line to the
  // end; anything left would reach the menu as option keys.
  std::string keysLeft() const {
    std::string left;
    for (int k : dev.keys) left += static_cast<char>(k);
    return left;
  }
};

// Builds a default record with one change applied. The parameter is a plain function pointer, so
// the lambdas passed here cannot capture anything.
ConfigRecord with(void (*change)(ConfigRecord&)) {
  ConfigRecord c;
  change(c);
  return c;
}

// One typed answer for option 2 or 3, with both number fields as they must be afterwards. Listing
// both shows that an editor leaves the other's field alone.
struct NumberCase {
  uint8_t key;
  std::string typed;
  int32_t freeAllowance;  // after the editor, from 77
  int16_t ratioLimit;     // after the editor, from 5
  bool refused;
};

void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << "option " << c.key << " answer \"" << c.typed << '"';
}

class NumberEditors : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberEditors, StoreTheAnswerOrRefuseIt) {
  const NumberCase& c = GetParam();
  EditorRun r;
  // Start values that differ from the 0 a refusal stores, so that a field reset to 0 can be told
  // from one left untouched.
  r.config.freeAllowance = 77;
  r.config.ratioLimit = 5;
  // The table rows omit the Enter key; it is added here for all of them.
  r.run(c.key, c.typed + "\r");
  EXPECT_FALSE(r.outcome.stops());
  EXPECT_EQ(r.config.freeAllowance, c.freeAllowance);
  EXPECT_EQ(r.config.ratioLimit, c.ratioLimit);
  // The refusal stands at the start of the row below the answer, blinking red, for 1500 ms.
  expectInnerRows(r.console.screen, 20, {{c.refused ? " INVALID RESPONSE" : "", 'R'}});
  // The sleep is only recorded by the scripted device. An accepted answer must not pause at all,
  // hence the empty list.
  EXPECT_EQ(r.dev.sleeps, c.refused ? std::vector<int>{1500} : std::vector<int>{});
}

// The ratio keeps the answer modulo 65536, read as signed: 70000 - 65536 = 4464, 40000 - 65536 =
// -25536, and -$10000 is -65536, whose low 16 bits are 0. The allowance has the full 32 bits, so
// 2147483647 is stored unchanged and 2147483648 is refused, which sets the allowance to 0 instead
// of keeping 77.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberEditors,
    testing::Values(NumberCase{'2', " 12", 12, 5, false}, NumberCase{'2', "-5", -5, 5, false},
                    NumberCase{'2', "$1F", 31, 5, false},
                    NumberCase{'2', "2147483647", 2147483647, 5, false},
                    NumberCase{'2', "2147483648", 0, 5, true}, NumberCase{'2', "12 ", 0, 5, true},
                    NumberCase{'2', "1 2", 0, 5, true}, NumberCase{'2', "", 0, 5, true},
                    // The ratio keeps the low 16 bits as a signed value, without a message.
                    NumberCase{'3', "12", 77, 12, false}, NumberCase{'3', "70000", 77, 4464, false},
                    NumberCase{'3', "40000", 77, -25536, false},
                    NumberCase{'3', "65537", 77, 1, false}, NumberCase{'3', "-1", 77, -1, false},
                    NumberCase{'3', "$FFFF8000", 77, -32768, false},
                    NumberCase{'3', "-$10000", 77, 0, false},
                    // A refused ratio becomes 0 and leaves the allowance alone.
                    NumberCase{'3', "x", 77, 0, true}, NumberCase{'3', "", 77, 0, true}));

// What each editor writes below the menu, in which colours, and what it stores.
struct PromptCase {
  std::string name;
  ConfigRecord before;
  uint8_t key;
  // Complete key input, including "\r". Empty where the editor must finish without asking for
  // anything.
  std::string typed;
  std::vector<Row> rows;  // inner rows 18-22
  // The complete record expected afterwards, so a change to an unrelated field fails the case too.
  ConfigRecord after;
  // Pauses in milliseconds, in order; a single 1500 goes with each refusal message.
  std::vector<int> sleeps;
};

void PrintTo(const PromptCase& c, std::ostream* os) {
  *os << c.name;
}

class EditorPrompts : public testing::TestWithParam<PromptCase> {};

TEST_P(EditorPrompts, WriteTheirTextsAndStoreTheAnswer) {
  const PromptCase& c = GetParam();
  EditorRun r;
  r.config = c.before;
  r.run(c.key, c.typed);
  EXPECT_FALSE(r.outcome.stops());
  // Five rows are compared even where a prompt fills two or three, so stray text further down is
  // caught.
  expectInnerRows(r.console.screen, 18, c.rows);
  // Comparing the encoded bytes covers every field that goes into the file without naming them one
  // by one.
  EXPECT_EQ(encodeConfig(r.config), encodeConfig(c.after));
  EXPECT_EQ(r.dev.sleeps, c.sleeps);
  EXPECT_EQ(r.keysLeft(), "") << "every typed line is read";
}

const ConfigRecord kDefaults{};

// A record in which options 6 and 7 may ask their question: both are refused while autoDowngrade
// is 0. The defaults of the parameters equal the levels of a fresh record as far as these cases
// need them.
ConfigRecord downgrading(uint8_t downgradeLevel = 'z', uint8_t reinstateLevel = 'z') {
  ConfigRecord c;
  c.autoDowngrade = 1;
  c.downgradeLevel = downgradeLevel;
  c.reinstateLevel = reinstateLevel;
  return c;
}

ConfigRecord bulletin(uint8_t on, uint8_t level) {
  ConfigRecord c;
  c.createBulletin = on;
  c.bulletinLevel = level;
  return c;
}

// Has autoUpgrade set but autoDowngrade still off, the combination that shows which of the two
// flags options 6 and 7 depend on.
ConfigRecord upgradingOnly() {
  ConfigRecord c;
  c.autoUpgrade = 1;
  return c;
}

ConfigRecord exempt(uint8_t level) {
  ConfigRecord c;
  c.exemptLevel = level;
  return c;
}

ConfigRecord allowance(int32_t n) {
  ConfigRecord c;
  c.freeAllowance = n;
  return c;
}

// Leading blanks are part of the expected text, since innerRows removes trailing ones only.
const Row kCaseReminder{"         Remember GT is case sensitive!!", 'B'};
const Row kEnterLevel{"      Enter access level you wish SKORV to be", 'B'};
// The colour letter does not matter here: paint has no glyph to colour, so both the text and the
// colours come out empty.
const Row kEmpty{"", ' '};

// A level answer stores its first byte only: "abc" gives 'a', and " x" gives a blank, shown as two
// blanks after the bar, one from the prompt and one typed. Option 8 turns any nonzero value off,
// so createBulletin 2 becomes 0 while the level 'Q' stays and no question follows. The refused
// number shows a reset instead: an allowance of 9 answered with "abc" ends as the default record.
INSTANTIATE_TEST_SUITE_P(
    Table, EditorPrompts,
    testing::Values(
        PromptCase{"Allowance",
                   kDefaults,
                   '2',
                   "100\r",
                   {{"    ENTER # OF KILOBYTES OR FILES USERS MAY DOWNLOAD", 'W'},
                    {"    BEFORE RATIO WILL BE INVOKED | 100", 'W'},
                    kEmpty,
                    kEmpty,
                    kEmpty},
                   allowance(100),
                   {}},
        PromptCase{"AllowanceRefused",
                   allowance(9),
                   '2',
                   "abc\r",
                   {{"    ENTER # OF KILOBYTES OR FILES USERS MAY DOWNLOAD", 'W'},
                    {"    BEFORE RATIO WILL BE INVOKED | abc", 'W'},
                    {" INVALID RESPONSE", 'R'},
                    kEmpty,
                    kEmpty},
                   kDefaults,
                   {1500}},
        PromptCase{"Ratio",
                   kDefaults,
                   '3',
                   "65537\r",
                   {{"    ENTER # OF KILOBYTES OR FILES USER DOWNLOADS BEFORE", 'W'},
                    {"    1 KILOBYTE OR FILE SHOULD BE UPLOADED | 65537", 'W'},
                    kEmpty,
                    kEmpty,
                    kEmpty},
                   with([](ConfigRecord& c) { c.ratioLimit = 1; }),
                   {}},
        PromptCase{"DowngradeLevel",
                   downgrading(),
                   '6',
                   "abc\r",
                   {kCaseReminder, kEnterLevel, {"      lowered to | abc", 'B'}, kEmpty, kEmpty},
                   downgrading('a'),
                   {}},
        PromptCase{
            "DowngradeLevelRefusedWithoutAutomaticMode",
            upgradingOnly(),
            '6',
            "",
            {{"        Automatic mode must be set true", 'R'}, kEmpty, kEmpty, kEmpty, kEmpty},
            upgradingOnly(),
            {1500}},
        PromptCase{"ReinstateLevelKeepsTheFirstByteAsTyped",
                   downgrading(),
                   '7',
                   " x\r",
                   {kCaseReminder, kEnterLevel, {"      returned to |  x", 'B'}, kEmpty, kEmpty},
                   downgrading('z', ' '),
                   {}},
        // The reinstatement level also asks for autoDowngrade, whatever autoUpgrade holds.
        PromptCase{
            "ReinstateLevelRefusedWithOnlyAutoUpgrade",
            upgradingOnly(),
            '7',
            "",
            {{"        Automatic mode must be set true", 'R'}, kEmpty, kEmpty, kEmpty, kEmpty},
            upgradingOnly(),
            {1500}},
        PromptCase{"EmptyLevelAnswerKeepsTheLevel",
                   downgrading('q'),
                   '6',
                   "\r",
                   {kCaseReminder, kEnterLevel, {"      lowered to |", 'B'}, kEmpty, kEmpty},
                   downgrading('q'),
                   {}},
        PromptCase{"EmptyExemptLevelAnswerKeepsTheLevel",
                   exempt('C'),
                   '9',
                   "\r",
                   {{" ENTER USER ACCESS LEVEL: ALL USERS AT THIS LEVEL AND", 'W'},
                    {" ABOVE WILL BE EXEMPT FROM RATIO!!!    REMEMBER GT IS", 'W'},
                    {" CASE SENSITIVE!!! |", 'W'},
                    kEmpty,
                    kEmpty},
                   exempt('C'),
                   {}},
        PromptCase{"BulletinSwitchedOnAsksForTheLevel",
                   bulletin(0, 'z'),
                   '8',
                   "Z\r",
                   {{"  Please enter the access level that SKORV will use to", 'B'},
                    {"  create the SKORV bulletin :Z", 'B'},
                    kEmpty,
                    kEmpty,
                    kEmpty},
                   bulletin(1, 'Z'),
                   {}},
        PromptCase{"BulletinSwitchedOffAsksNothing",
                   bulletin(2, 'Q'),
                   '8',
                   "",
                   {kEmpty, kEmpty, kEmpty, kEmpty, kEmpty},
                   bulletin(0, 'Q'),
                   {}},
        PromptCase{"ExemptLevelPromptWrapsOntoTheNextRow",
                   kDefaults,
                   '9',
                   "Z\r",
                   {{" ENTER USER ACCESS LEVEL: ALL USERS AT THIS LEVEL AND", 'W'},
                    {" ABOVE WILL BE EXEMPT FROM RATIO!!!    REMEMBER GT IS", 'W'},
                    {" CASE SENSITIVE!!! | Z", 'W'},
                    kEmpty,
                    kEmpty},
                   exempt('Z'),
                   {}}),
    test_support::caseName<PromptCase>);

struct ToggleCase {
  uint8_t key;
  ConfigRecord before;
  ConfigRecord after;
};

TEST(Toggles, FlipTheirFieldAndWriteNothing) {
  std::vector<ToggleCase> cases;
  // Only 'F' turns into 'B'. Every other start value tried, lower-case letters and 0 included,
  // turns into 'F', so an odd byte loaded from a file is put right by one key press.
  for (auto [from, to] : std::vector<std::pair<uint8_t, uint8_t>>{
           {'F', 'B'}, {'B', 'F'}, {'b', 'F'}, {'f', 'F'}, {'X', 'F'}, {0, 'F'}}) {
    ConfigRecord before, after;
    before.ratioKind = from;
    after.ratioKind = to;
    cases.push_back({'1', before, after});
  }
  // Zero turns into 1 and each nonzero value into 0, so 2 and 0xFF count as switched on. Both
  // automatic flags go through the same pairs.
  for (auto [from, to] :
       std::vector<std::pair<uint8_t, uint8_t>>{{0, 1}, {1, 0}, {2, 0}, {0xFF, 0}}) {
    ConfigRecord before, after;
    before.autoDowngrade = from;
    after.autoDowngrade = to;
    cases.push_back({'4', before, after});
    // Both records start afresh, otherwise the case for option 5 would still carry the
    // autoDowngrade values set above.
    before = after = ConfigRecord{};
    before.autoUpgrade = from;
    after.autoUpgrade = to;
    cases.push_back({'5', before, after});
  }
  for (const ToggleCase& c : cases) {
    EditorRun r;
    r.config = c.before;
    drawMenu(r.console, r.config, r.menu);
    // A copy, not a reference: the editor works on the same console, and the comparison below
    // needs the cells as they were before it ran.
    const Screen drawn = r.console.screen;
    const Outcome o = optionEditorFor(c.key)(r.console, r.config);
    EXPECT_FALSE(o.stops());
    EXPECT_EQ(encodeConfig(r.config), encodeConfig(c.after)) << "option " << c.key;
    EXPECT_EQ(r.console.screen.cells, drawn.cells) << "option " << c.key;
    EXPECT_TRUE(r.dev.sleeps.empty());
  }
}

// Each menu digit has its option's editor; no other key has one.
TEST(Editors, EachDigitHasItsOptionsEditor) {
  const std::map<uint8_t, OptionEditor> editors = {
      {'1', toggleRatioKind},     {'2', editFreeAllowance}, {'3', editRatioLimit},
      {'4', toggleAutoDowngrade}, {'5', toggleAutoUpgrade}, {'6', editDowngradeLevel},
      {'7', editReinstateLevel},  {'8', toggleBulletin},    {'9', editExemptLevel}};
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never reach 256. Keys
  // absent from the map must give a null editor.
  for (int key = 0; key < 256; ++key) {
    const auto found = editors.find(static_cast<uint8_t>(key));
    const OptionEditor expected = found == editors.end() ? nullptr : found->second;
    EXPECT_EQ(optionEditorFor(static_cast<uint8_t>(key)), expected) << "key " << key;
  }
}

// A Ctrl-Break during an answer ends the program: the field being read keeps its value.
TEST(Editors, CtrlBreakDuringAnAnswerStops) {
  // The start values differ from anything the typed digits could store, so a partly read answer
  // would show in the record.
  struct BreakCase {
    uint8_t key;
    ConfigRecord before;
  };
  for (const BreakCase& c : std::vector<BreakCase>{{'2', allowance(42)},
                                                   {'3', allowance(42)},
                                                   {'6', downgrading('q')},
                                                   {'7', downgrading('q', 'r')},
                                                   {'8', kDefaults},
                                                   {'9', exempt('e')}}) {
    EditorRun r;
    r.config = c.before;
    drawMenu(r.console, r.config, r.menu);
    r.dev.type("12");
    // The break falls inside the answer "123". An editor that stored what it had would leave 12 or
    // '1'; one that read on would leave 123. Neither may happen.
    r.dev.keys.push_back(ScriptedDevice::kCtrlBreak);
    r.dev.type("3\r");
    const Outcome o = optionEditorFor(c.key)(r.console, r.config);
    EXPECT_EQ(o.exitCode, 255) << "option " << c.key;
    ConfigRecord expected = c.before;
    if (c.key == '8') expected.createBulletin = 1;  // toggled before the question
    EXPECT_EQ(encodeConfig(r.config), encodeConfig(expected)) << "option " << c.key;
    // A break is not an invalid answer, so the 1500 ms pause of a refusal must not occur.
    EXPECT_TRUE(r.dev.sleeps.empty()) << "option " << c.key;
  }
}

}  // namespace
}  // namespace skorv
