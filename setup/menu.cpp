/*
 * Paints the whole setup screen from the configuration on every call, writing line after line from
 * the top instead of placing the cursor. Two nested windows make the frame: the outer one is
 * filled green, the inner one black over it. Text takes the colour set last, so the order of the
 * calls fixes both layout and colours.
 */
#include "setup/menu.h"
#include "platform/screen/text_colours.h"

#include <string>

namespace skorv {
namespace {

// The inner window's columns 12 to 68, 68 - 12 + 1 = 57; change it together with that window.
constexpr int kInnerWidth = 57;
constexpr char kDoubleRule = static_cast<char>(205);

constexpr std::string_view kTitle = "               SKORV-200 SET-UP PROGRAM";
// The setting labels are padded to one width so that the values line up; a number too long for the
// rest of the row wraps onto the next.
constexpr std::string_view kRatioKindLabel = " 1:  FILE OR KILOBYTE RATIO       CURRENT SETTING| ";
constexpr std::string_view kFreeAllowanceLabel =
    " 2:  # OF FILES OR KILOBYTES FREE CURRENT SETTING| ";
constexpr std::string_view kRatioLimitLabel =
    " 3:  RATIO {UPLOAD:DOWNLOAD}      CURRENT SETTING| 1:";
constexpr std::string_view kAutoDowngradeLabel =
    " 4:  AUTO-DOWNGRADE MODE          CURRENT SETTING| ";
constexpr std::string_view kAutoUpgradeLabel =
    " 5:  AUTO-UPGRADE MODE            CURRENT SETTING| ";
constexpr std::string_view kDowngradeLevelLabel =
    " 6:  DOWNGRADE TO LEVEL           CURRENT SETTING| ";
constexpr std::string_view kReinstateLevelLabel =
    " 7:  REINSTATE TO LEVEL           CURRENT SETTING| ";
constexpr std::string_view kBulletinLabel = " 8:  CREATE SKORV BULLETIN        CURRENT SETTING| ";
constexpr std::string_view kBulletinLevelLabel =
    "     SKORV LEVEL                  CURRENT SETTING| ";
constexpr std::string_view kExemptLevelLabel =
    " 9:  ACCESS LEVEL TO SKIP         CURRENT SETTING| ";
constexpr std::string_view kExitChoice = " E:  EXIT AND WRITE CONFIGURATION TO FILE ";
constexpr std::string_view kAbortChoice = " A:  ABORT WITHOUT CHANGE                 ";
constexpr std::string_view kChoosePrompt = "              CHOOSE OPTION TO CHANGE";

// Writes no line end: the rule fills the row exactly, so the text after it starts on the next row.
// The colour stays green until the caller sets another.
void writeRule(Console& console) {
  setForeground(console, kGreen);
  writeText(console, std::string(kInnerWidth, kDoubleRule));
}

void writeSetting(Console& console, std::string_view label, std::string_view value) {
  writeText(console, label);
  writeLine(console, value);
}

std::string_view flagText(uint8_t flag) {
  return isTrue(flag) ? "TRUE" : "FALSE";
}

// The level byte is shown as the character itself, not as a number: 65 appears as "A".
std::string levelText(uint8_t level) {
  return std::string(1, static_cast<char>(level));
}

}  // namespace

void drawMenu(Console& console, const ConfigRecord& config, MenuState& menu) {
  setBackground(console, kBlack);
  clearWindow(console);
  setWindow(console, 10, 1, 70, 24);
  setBackground(console, kGreen);
  clearWindow(console);
  // Lies two columns inside the green window on each side and one row inside at top and bottom;
  // that margin is the visible frame.
  setWindow(console, 12, 2, 68, 23);
  setBackground(console, kBlack);
  clearWindow(console);

  setForeground(console, kWhite);
  writeText(console, "\n");
  writeLine(console, kTitle);
  writeRule(console);

  if (config.ratioKind == 'F') menu.optionOneText = "FILE";
  if (config.ratioKind == 'B') menu.optionOneText = "BYTE";
  setForeground(console, kYellow);
  writeSetting(console, kRatioKindLabel, menu.optionOneText);
  writeSetting(console, kFreeAllowanceLabel, std::to_string(config.freeAllowance));
  // Prints the stored 16-bit value with its sign, so an entry of 40000, kept as -25536, shows as
  // "1:-25536".
  writeSetting(console, kRatioLimitLabel, std::to_string(config.ratioLimit));
  setForeground(console, kLightGreen);
  writeSetting(console, kAutoDowngradeLabel, flagText(config.autoDowngrade));
  writeSetting(console, kAutoUpgradeLabel, flagText(config.autoUpgrade));
  writeSetting(console, kDowngradeLevelLabel, levelText(config.downgradeLevel));
  writeSetting(console, kReinstateLevelLabel, levelText(config.reinstateLevel));
  setForeground(console, kYellow);
  writeSetting(console, kBulletinLabel, flagText(config.createBulletin));
  writeSetting(console, kBulletinLevelLabel, levelText(config.bulletinLevel));
  writeSetting(console, kExemptLevelLabel, levelText(config.exemptLevel));

  setForeground(console, kWhite);
  writeLine(console, kExitChoice);
  writeLine(console, kAbortChoice);
  writeRule(console);
  setForeground(console, kLightBlue);
  writeLine(console, kChoosePrompt);
}

}  // namespace skorv
