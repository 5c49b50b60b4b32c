#include "setup/menu.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/setup/setup_screen.h"
#include "tests/support/console_snapshot.h"
#include "tests/support/scripted_device.h"
#include "tests/support/table_cases.h"

namespace skorv {
namespace {

const std::string kRule(57, '\xCD');

// The whole inner window as drawn: title, rule, the given setting rows, the two choices, the rule
// and the prompt, then empty rows to the bottom.
std::vector<Row> menuRows(std::vector<Row> settings) {
  std::vector<Row> rows = {
      {"", ' '}, {"               SKORV-200 SET-UP PROGRAM", 'W'}, {kRule, 'g'}};
  rows.insert(rows.end(), settings.begin(), settings.end());
  rows.push_back({" E:  EXIT AND WRITE CONFIGURATION TO FILE", 'W'});
  rows.push_back({" A:  ABORT WITHOUT CHANGE", 'W'});
  rows.push_back({kRule, 'g'});
  rows.push_back({"              CHOOSE OPTION TO CHANGE", 'B'});
  while (rows.size() < 22) rows.push_back({"", ' '});
  return rows;
}

struct Drawn {
  ScriptedDevice dev;
  Console console = makeConsole(dev.device());
  MenuState menu;
};

// The frame: columns 10-70 of rows 1-24 green around the black inner window (12-68, 2-23); the
// rest of the screen black. Only blanks in the frame.
void expectFrame(const Screen& screen) {
  for (int y = 0; y < Screen::kHeight; ++y) {
    for (int x = 0; x < Screen::kWidth; ++x) {
      const bool inFrame = x >= 9 && x <= 69 && y <= 23;
      const bool inInner = x >= 11 && x <= 67 && y >= 1 && y <= 22;
      const int background = (screen.at(x, y).attr >> 4) & 7;
      ASSERT_EQ(background, inFrame && !inInner ? 2 : 0) << "column " << x + 1 << " row " << y + 1;
      if (!inInner) {
        ASSERT_EQ(screen.at(x, y).ch, ' ') << "column " << x + 1 << " row " << y + 1;
      }
    }
  }
}

const std::vector<Row> kDefaultSettings = {
    {" 1:  FILE OR KILOBYTE RATIO       CURRENT SETTING| FILE", 'Y'},
    {" 2:  # OF FILES OR KILOBYTES FREE CURRENT SETTING| 0", 'Y'},
    {" 3:  RATIO {UPLOAD:DOWNLOAD}      CURRENT SETTING| 1:0", 'Y'},
    {" 4:  AUTO-DOWNGRADE MODE          CURRENT SETTING| FALSE", 'G'},
    {" 5:  AUTO-UPGRADE MODE            CURRENT SETTING| FALSE", 'G'},
    {" 6:  DOWNGRADE TO LEVEL           CURRENT SETTING| z", 'G'},
    {" 7:  REINSTATE TO LEVEL           CURRENT SETTING| z", 'G'},
    {" 8:  CREATE SKORV BULLETIN        CURRENT SETTING| FALSE", 'Y'},
    {"     SKORV LEVEL                  CURRENT SETTING| z", 'Y'},
    {" 9:  ACCESS LEVEL TO SKIP         CURRENT SETTING| z", 'Y'},
};

const Row kEmptyRow{"", ' '};

// Default setting `index` as it shows `value`, in its own colour.
Row showing(size_t index, const std::string& value) {
  const Row& row = kDefaultSettings[index];
  return {row.text.substr(0, row.text.find('|') + 1) + " " + value, row.colour};
}

// The default settings with some of them drawn otherwise: each changed one by index, with the
// rows it takes (two when its line wraps).
std::vector<Row> defaultsWith(const std::map<size_t, std::vector<Row>>& changed) {
  std::vector<Row> rows;
  for (size_t i = 0; i < kDefaultSettings.size(); ++i) {
    const auto change = changed.find(i);
    if (change == changed.end()) {
      rows.push_back(kDefaultSettings[i]);
    } else {
      rows.insert(rows.end(), change->second.begin(), change->second.end());
    }
  }
  return rows;
}

TEST(Menu, FirstDrawingOfTheDefaults) {
  Drawn d;
  drawMenu(d.console, ConfigRecord{}, d.menu);
  expectInnerRows(d.console.screen, 1, menuRows(kDefaultSettings));
  expectFrame(d.console.screen);
  // The editors start at the start of inner row 18 in light blue, inside the inner window.
  EXPECT_EQ(cursorOf(d.console.screen), (CursorAt{12, 19}));
  EXPECT_EQ(d.console.screen.attribute, 0x09);
  EXPECT_EQ(d.console.screen.window.left, 11);
  EXPECT_EQ(d.console.screen.window.top, 1);
  EXPECT_EQ(d.console.screen.window.right, 67);
  EXPECT_EQ(d.console.screen.window.bottom, 22);
}

struct LayoutCase {
  std::string name;
  ConfigRecord config;
  std::vector<Row> settings;
  int cursorRow;  // 1-based screen row where the editors start
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.name;
}

ConfigRecord loaded() {
  ConfigRecord c;
  c.ratioKind = 'B';
  c.freeAllowance = -99999;  // six characters
  c.ratioLimit = 12;
  c.autoDowngrade = 2;  // any nonzero byte is true
  c.autoUpgrade = 1;
  c.downgradeLevel = 'A';
  c.reinstateLevel = '#';
  c.createBulletin = 0xFF;
  c.bulletinLevel = ' ';
  c.exemptLevel = 13;
  return c;
}

ConfigRecord withAllowance(int32_t allowance, int16_t limit) {
  ConfigRecord c;
  c.freeAllowance = allowance;
  c.ratioLimit = limit;
  return c;
}

class MenuLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(MenuLayout, ShowsEverySettingAndShiftsAfterAFullRow) {
  Drawn d;
  drawMenu(d.console, GetParam().config, d.menu);
  expectInnerRows(d.console.screen, 1, menuRows(GetParam().settings));
  expectFrame(d.console.screen);
  EXPECT_EQ(cursorOf(d.console.screen), (CursorAt{12, GetParam().cursorRow}));
}

// A value that makes its line exactly 57 characters wraps the cursor, and the line end then adds
// an empty row: every later line stands one row lower.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuLayout,
    testing::Values(LayoutCase{"Loaded",
                               loaded(),
                               {{" 1:  FILE OR KILOBYTE RATIO       CURRENT SETTING| BYTE", 'Y'},
                                {" 2:  # OF FILES OR KILOBYTES FREE CURRENT SETTING| -99999", 'Y'},
                                {"", ' '},
                                {" 3:  RATIO {UPLOAD:DOWNLOAD}      CURRENT SETTING| 1:12", 'Y'},
                                {" 4:  AUTO-DOWNGRADE MODE          CURRENT SETTING| TRUE", 'G'},
                                {" 5:  AUTO-UPGRADE MODE            CURRENT SETTING| TRUE", 'G'},
                                {" 6:  DOWNGRADE TO LEVEL           CURRENT SETTING| A", 'G'},
                                {" 7:  REINSTATE TO LEVEL           CURRENT SETTING| #", 'G'},
                                {" 8:  CREATE SKORV BULLETIN        CURRENT SETTING| TRUE", 'Y'},
                                {"     SKORV LEVEL                  CURRENT SETTING|", 'Y'},
                                // Level 13 is a carriage return: it goes back to the first column.
                                {" 9:  ACCESS LEVEL TO SKIP         CURRENT SETTING|", 'Y'}},
                               20},
                    LayoutCase{"AllowanceOfFiveCharactersFits", withAllowance(99999, 0),
                               defaultsWith({{1, {showing(1, "99999")}}}), 19},
                    LayoutCase{"AllowanceOfSixCharacters", withAllowance(100000, 0),
                               defaultsWith({{1, {showing(1, "100000"), kEmptyRow}}}), 20},
                    LayoutCase{"AllowanceOfElevenCharactersContinuesOnTheNextRow",
                               withAllowance(-2147483647 - 1, 0),
                               defaultsWith({{1, {showing(1, "-21474"), {"83648", 'Y'}}}}), 20},
                    LayoutCase{"RatioOfFourCharactersAndAllowanceOfSix",
                               withAllowance(100000, 1000),
                               defaultsWith({{1, {showing(1, "100000"), kEmptyRow}},
                                             {2, {showing(2, "1:1000"), kEmptyRow}}}),
                               21}),
    test_support::caseName<LayoutCase>);

TEST(Menu, OptionOneTextRepeatsThePreviousDrawingForOtherKinds) {
  struct Step {
    uint8_t ratioKind;
    std::string shown;
  };
  const std::vector<Step> steps = {{'x', ""},     {'F', "FILE"}, {'b', "FILE"},
                                   {'B', "BYTE"}, {0, "BYTE"},   {'f', "BYTE"}};
  Drawn d;
  for (const Step& step : steps) {
    ConfigRecord config;
    config.ratioKind = step.ratioKind;
    drawMenu(d.console, config, d.menu);
    EXPECT_EQ(innerRows(d.console.screen, 4, 4)[0],
              " 1:  FILE OR KILOBYTE RATIO       CURRENT SETTING|" +
                  (step.shown.empty() ? "" : " " + step.shown))
        << "ratioKind " << int{step.ratioKind};
  }
}

TEST(Menu, RedrawingClearsOnlyTheInnerWindow) {
  Drawn d;
  drawMenu(d.console, withAllowance(100000, 1000), d.menu);
  setForeground(d.console, 132);
  writeText(d.console, "left behind by an editor");
  drawMenu(d.console, ConfigRecord{}, d.menu);
  expectInnerRows(d.console.screen, 1, menuRows(kDefaultSettings));
  expectFrame(d.console.screen);
  EXPECT_EQ(cursorOf(d.console.screen), (CursorAt{12, 19}));
}

}  // namespace
}  // namespace skorv
