// install in a pseudo-terminal: starting it in a board, the menu it shows, and checks of rows and
// colours by screen row and column.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/harness/board_dir.h"
#include "tests/support/harness/board_records.h"
#include "tests/support/harness/pty_session.h"

namespace e2e {

inline constexpr std::string_view kChooseOption = "CHOOSE OPTION TO CHANGE";
inline constexpr std::string_view kF7 = "\x1b[18~";
inline constexpr std::string_view kCtrlF8 = "\x1b[19;5~";
inline constexpr std::string_view kF1 = "\x1bOP";

// The defaults install starts from and writes when no file was loaded: reserved bytes zero.
inline ConfigFields setupDefaults() {
  return {.ratioKind = 'F', .freeAllowance = 0, .ratioLimit = 0};
}

// install started in the board, with the keyboard taken and the first menu on the screen.
// `fileSizeLimitBytes` makes every write past it fail as on a full disk.
inline std::unique_ptr<PtySession> startInstall(
    const BoardDir& board, std::optional<off_t> fileSizeLimitBytes = std::nullopt) {
  PtyStart start = startPty({.program = builtProgram("install"),
                             .directory = board.path,
                             .fileSizeLimitBytes = fileSizeLimitBytes});
  if (!start.session) {
    ADD_FAILURE() << start.error;
    return nullptr;
  }
  if (!waitForRawMode(*start.session, kProgramTimeout) ||
      !waitForText(*start.session, kChooseOption, kProgramTimeout)) {
    ADD_FAILURE() << "no menu\n" << dump(snapshot(*start.session));
    return nullptr;
  }
  return std::move(start.session);
}

// A screen row as install draws it in the inner window: columns 1-11 blank, the text from
// column 12.
inline std::string innerText(std::string_view text) {
  return text.empty() ? std::string() : std::string(11, ' ') + std::string(text);
}

// The double rule of the menu: 57 times code page 437's 205.
inline std::string menuRule() {
  std::string rule;
  for (int i = 0; i < 57; ++i) rule += utf8(U'\u2550');
  return rule;
}

struct MenuRow {
  std::string text;    // from column 12
  int foreground = 7;  // of every glyph on the row
  bool blink = false;
};

// The screen rows from `firstRow` read as `rows`, every glyph in its colour on black.
inline ::testing::AssertionResult showsRows(const ScreenSnapshot& snap, int firstRow,
                                            const std::vector<MenuRow>& rows) {
  for (size_t i = 0; i < rows.size(); ++i) {
    const int row = firstRow + static_cast<int>(i);
    if (rowText(snap, row) != innerText(rows[i].text)) {
      return ::testing::AssertionFailure()
             << "row " << row << " should be \"" << innerText(rows[i].text) << "\"\n"
             << dump(snap);
    }
    for (int column = 12; column <= 68; ++column) {
      const TextCell& cell = cellAt(snap, row, column);
      if (cell.glyph == U' ') continue;
      if (cell.foreground != rows[i].foreground || cell.background != 0 ||
          cell.blink != rows[i].blink) {
        return ::testing::AssertionFailure()
               << "row " << row << ", column " << column << " should be colour "
               << rows[i].foreground << (rows[i].blink ? " blinking" : "") << " on black\n"
               << dump(snap);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The setting lines of the menu for these values, in their colours, from screen row 5.
inline std::vector<MenuRow> settingRows(const std::vector<std::string>& values) {
  const std::vector<std::pair<std::string, int>> labels = {
      {" 1:  FILE OR KILOBYTE RATIO       CURRENT SETTING| ", 14},
      {" 2:  # OF FILES OR KILOBYTES FREE CURRENT SETTING| ", 14},
      {" 3:  RATIO {UPLOAD:DOWNLOAD}      CURRENT SETTING| 1:", 14},
      {" 4:  AUTO-DOWNGRADE MODE          CURRENT SETTING| ", 10},
      {" 5:  AUTO-UPGRADE MODE            CURRENT SETTING| ", 10},
      {" 6:  DOWNGRADE TO LEVEL           CURRENT SETTING| ", 10},
      {" 7:  REINSTATE TO LEVEL           CURRENT SETTING| ", 10},
      {" 8:  CREATE SKORV BULLETIN        CURRENT SETTING| ", 14},
      {"     SKORV LEVEL                  CURRENT SETTING| ", 14},
      {" 9:  ACCESS LEVEL TO SKIP         CURRENT SETTING| ", 14},
  };
  std::vector<MenuRow> rows;
  for (size_t i = 0; i < labels.size(); ++i) {
    rows.push_back({labels[i].first + values[i], labels[i].second});
  }
  return rows;
}

// The whole menu from screen row 2: title, rule, the setting rows given, choices, rule, prompt.
inline std::vector<MenuRow> menuRows(const std::vector<MenuRow>& settings) {
  std::vector<MenuRow> rows = {
      {"", 7}, {"               SKORV-200 SET-UP PROGRAM", 15}, {menuRule(), 2}};
  rows.insert(rows.end(), settings.begin(), settings.end());
  rows.push_back({" E:  EXIT AND WRITE CONFIGURATION TO FILE", 15});
  rows.push_back({" A:  ABORT WITHOUT CHANGE", 15});
  rows.push_back({menuRule(), 2});
  rows.push_back({"              CHOOSE OPTION TO CHANGE", 9});
  return rows;
}

// The menu's green frame: columns 10-70 of rows 1-24 around the black inner window (columns
// 12-68, rows 2-23), the rest of the screen black.
inline ::testing::AssertionResult showsFrame(const ScreenSnapshot& snap) {
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const bool inFrame = column >= 10 && column <= 70 && row <= 24;
      const bool inInner = column >= 12 && column <= 68 && row >= 2 && row <= 23;
      const int expected = inFrame && !inInner ? 2 : 0;
      if (cellAt(snap, row, column).background != expected) {
        return ::testing::AssertionFailure() << "row " << row << ", column " << column
                                             << " should have background " << expected << "\n"
                                             << dump(snap);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace e2e
