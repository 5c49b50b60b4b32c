/*
 * Runs the menu as a loop around a single working configuration kept in memory. The settings are
 * loaded over the defaults, then each turn draws the menu, reads one key and hands the
 * configuration to an editor, the write or the abort. Results travel as Outcome values: one that
 * proceeds leads to the next turn, and one that stops ends the loop and supplies the exit code.
 */
#include "setup/setup_program.h"

#include "common/board_checks.h"
#include "common/config_record.h"
#include "platform/screen/text_colours.h"
#include "setup/menu.h"
#include "setup/option_editors.h"
#include "setup/settings_file.h"

namespace skorv {
namespace {

// Draws the menu and dispatches one key: an editor, the write, the abort, or nothing (an extended
// key's 0 and any other character only redraw).
Outcome menuTurn(Console& console, ConfigRecord& workingConfig, MenuState& menu, RunLog& log) {
  drawMenu(console, workingConfig, menu);
  const uint8_t key = readKey(console);
  // readKey also gives 0 after a Ctrl-Break, which dispatch would take for an extended key;
  // unchecked, the loop would redraw forever.
  if (Outcome o = breakOutcome(console); o.stops()) return o;
  if (OptionEditor editor = optionEditorFor(key)) return editor(console, workingConfig);
  if (key == 'E' || key == 'e') {
    const Outcome written = writeSettings(console, workingConfig);
    // A failed write stops too, but with its error number.
    if (written.stops() && written.exitCode == 0) log.line = "settings written to SKORV.cfg";
    return written;
  }
  if (key == 'A' || key == 'a') return abortSetup(console);
  return Outcome::proceed();
}

}  // namespace

Outcome abortSetup(Console& console) {
  setWindow(console, 1, 1, 80, 25);
  setForeground(console, kLightGrey);
  moveCursor(console, 1, 25);
  writeLine(console, "YOU HAVE ABORTED INSTALL PROGRAM");
  writeLine(console, "NO CHANGES WERE MADE............");
  if (Outcome o = breakOutcome(console); o.stops()) return o;
  return Outcome::exit(0);
}

int runSetup(Console& console, RunLog& log) {
  ConfigRecord workingConfig;  // the defaults until a file is loaded
  MenuState menu;
  setBackground(console, kBlack);
  clearWindow(console);
  if (Outcome o = refuseAmbiguousNames(console, {kSettingsFileName, kSettingsTempName});
      o.stops()) {
    return o.exitCode;
  }
  if (Outcome o = loadSettings(console, workingConfig); o.stops()) return o.exitCode;
  for (;;) {
    if (Outcome o = menuTurn(console, workingConfig, menu, log); o.stops()) return o.exitCode;
  }
}

}  // namespace skorv
