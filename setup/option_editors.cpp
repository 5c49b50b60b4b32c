#include "setup/option_editors.h"

#include <array>
#include <string>
#include <string_view>

#include "platform/screen/text_colours.h"
#include "setup/number_entry.h"

namespace skorv {
namespace {

constexpr int kBlinkingRed = kRed + kBlink;
constexpr int kNoticeMilliseconds = 1500;

constexpr std::string_view kInvalidResponse = " INVALID RESPONSE";
constexpr std::string_view kAutomaticModeRequired = "        Automatic mode must be set true";
constexpr std::string_view kCaseReminder = "         Remember GT is case sensitive!!";
constexpr std::string_view kEnterLevelFor = "      Enter access level you wish SKORV to be";

uint8_t toggled(uint8_t flag) {
  return isTrue(flag) ? 0 : 1;
}

// Writes the two prompt texts in white and reads a number. Invalid: shows the refusal in blinking
// red, pauses and gives 0.
Outcome askNumber(Console& console, std::string_view line, std::string_view prompt,
                  int32_t& number) {
  setForeground(console, kWhite);
  writeLine(console, line);
  writeText(console, prompt);
  const NumberEntry entry = readNumberEntry(console);
  if (Outcome o = breakOutcome(console); o.stops()) return o;
  number = entry.value;
  if (!entry.valid) {
    setForeground(console, kBlinkingRed);
    writeText(console, kInvalidResponse);
    pause(console, kNoticeMilliseconds);
  }
  return Outcome::proceed();
}

// Reads a level answer: its first character becomes `level`, as typed, the rest is ignored. An
// empty answer keeps the level the setting had and returns at once. (Taking it as character 13
// would rank the held users above every letter level, the operator's own included.)
Outcome askLevel(Console& console, uint8_t& level) {
  const std::string answer = readLine(console);
  if (Outcome o = breakOutcome(console); o.stops()) return o;
  if (!answer.empty()) level = static_cast<uint8_t>(answer.front());
  return Outcome::proceed();
}

// Options 6 and 7: the level entry behind `prompt` while autoDowngrade is true, else the refusal.
Outcome editAutomaticLevel(Console& console, const ConfigRecord& config, std::string_view prompt,
                           uint8_t& level) {
  if (!isTrue(config.autoDowngrade)) {
    setForeground(console, kBlinkingRed);
    writeLine(console, kAutomaticModeRequired);
    pause(console, kNoticeMilliseconds);
    return Outcome::proceed();
  }
  writeLine(console, kCaseReminder);
  writeLine(console, kEnterLevelFor);
  writeText(console, prompt);
  return askLevel(console, level);
}

}  // namespace

Outcome toggleRatioKind(Console&, ConfigRecord& config) {
  config.ratioKind = config.ratioKind == 'F' ? 'B' : 'F';
  return Outcome::proceed();
}

Outcome editFreeAllowance(Console& console, ConfigRecord& config) {
  return askNumber(console, "    ENTER # OF KILOBYTES OR FILES USERS MAY DOWNLOAD",
                   "    BEFORE RATIO WILL BE INVOKED | ", config.freeAllowance);
}

Outcome editRatioLimit(Console& console, ConfigRecord& config) {
  int32_t number = 0;
  if (Outcome o = askNumber(console, "    ENTER # OF KILOBYTES OR FILES USER DOWNLOADS BEFORE",
                            "    1 KILOBYTE OR FILE SHOULD BE UPLOADED | ", number);
      o.stops()) {
    return o;
  }
  // The low 16 bits as a two's-complement value: 70000 is 4464, 40000 is -25536.
  config.ratioLimit = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(number)));
  return Outcome::proceed();
}

Outcome toggleAutoDowngrade(Console&, ConfigRecord& config) {
  config.autoDowngrade = toggled(config.autoDowngrade);
  return Outcome::proceed();
}

Outcome toggleAutoUpgrade(Console&, ConfigRecord& config) {
  config.autoUpgrade = toggled(config.autoUpgrade);
  return Outcome::proceed();
}

Outcome editDowngradeLevel(Console& console, ConfigRecord& config) {
  return editAutomaticLevel(console, config, "      lowered to | ", config.downgradeLevel);
}

// Tests autoDowngrade, not autoUpgrade, as option 6 does.
Outcome editReinstateLevel(Console& console, ConfigRecord& config) {
  return editAutomaticLevel(console, config, "      returned to | ", config.reinstateLevel);
}

Outcome toggleBulletin(Console& console, ConfigRecord& config) {
  config.createBulletin = toggled(config.createBulletin);
  if (!isTrue(config.createBulletin)) return Outcome::proceed();
  writeLine(console, "  Please enter the access level that SKORV will use to");
  writeText(console, "  create the SKORV bulletin :");
  return askLevel(console, config.bulletinLevel);
}

Outcome editExemptLevel(Console& console, ConfigRecord& config) {
  setForeground(console, kWhite);
  writeLine(console, " ENTER USER ACCESS LEVEL: ALL USERS AT THIS LEVEL AND");
  // 78 characters: the last 21 wrap onto the next row, where the answer is typed.
  writeText(console,
            " ABOVE WILL BE EXEMPT FROM RATIO!!!    REMEMBER GT IS     CASE SENSITIVE!!! | ");
  return askLevel(console, config.exemptLevel);
}

OptionEditor optionEditorFor(uint8_t key) {
  static constexpr std::array<OptionEditor, 9> kEditors = {
      toggleRatioKind,     editFreeAllowance, editRatioLimit,
      toggleAutoDowngrade, toggleAutoUpgrade, editDowngradeLevel,
      editReinstateLevel,  toggleBulletin,    editExemptLevel};
  if (key < '1' || key > '9') return nullptr;
  return kEditors[static_cast<size_t>(key - '1')];
}

}  // namespace skorv
