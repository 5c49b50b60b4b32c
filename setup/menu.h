// The setup program's menu screen: the green frame, the title, the ten setting lines and the
// choices, drawn whole from the working configuration.
#pragma once

#include <string_view>

#include "common/config_record.h"
#include "common/console.h"

namespace skorv {

// What the menu keeps from one drawing to the next.
struct MenuState {
  // The option-1 text: "FILE" for 'F', "BYTE" for 'B'; any other ratio kind repeats the text of
  // the previous drawing (empty before the first).
  std::string_view optionOneText;
};

// Clears the current window, draws the frame and the menu, and leaves the inner window
// (columns 12-68, rows 2-23) current with the cursor below the menu's last line in light blue.
void drawMenu(Console& console, const ConfigRecord& config, MenuState& menu);

}  // namespace skorv
