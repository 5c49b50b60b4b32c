// Views of the setup menu's inner window (columns 12-68, rows 2-23) for readable screen tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen/console_device.h"

namespace skorv {

inline constexpr int kInnerLeft = 11;  // 0-based screen column of the inner window
inline constexpr int kInnerTop = 1;    // 0-based screen row of the inner window
inline constexpr int kInnerWidth = 57;

// Rows first..last (1-based within the inner window), 57 characters each, trailing blanks
// removed.
inline std::vector<std::string> innerRows(const Screen& screen, int first, int last) {
  std::vector<std::string> rows;
  for (int row = first; row <= last; ++row) {
    std::string text;
    for (int x = 0; x < kInnerWidth; ++x) {
      text += static_cast<char>(screen.at(kInnerLeft + x, kInnerTop + row - 1).ch);
    }
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  return rows;
}

// The colours of the same rows, one letter per cell: W white, Y yellow, G light green, g green,
// B light blue, R blinking red, L light grey, all on black; a blank on black is ' ', anything
// else '?'. Trailing blanks removed.
inline std::vector<std::string> innerColours(const Screen& screen, int first, int last) {
  std::vector<std::string> rows;
  for (int row = first; row <= last; ++row) {
    std::string text;
    for (int x = 0; x < kInnerWidth; ++x) {
      const Cell& cell = screen.at(kInnerLeft + x, kInnerTop + row - 1);
      char letter = '?';
      switch (cell.attr) {
        case 0x0F:
          letter = 'W';
          break;
        case 0x0E:
          letter = 'Y';
          break;
        case 0x0A:
          letter = 'G';
          break;
        case 0x02:
          letter = 'g';
          break;
        case 0x09:
          letter = 'B';
          break;
        case 0x84:
          letter = 'R';
          break;
        case 0x07:
          letter = 'L';
          break;
        default:
          break;
      }
      if (cell.ch == ' ' && (cell.attr & 0x70) == 0) letter = ' ';
      text += letter;
    }
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  return rows;
}

// A row of the inner window whose glyphs all have one colour (a letter of innerColours).
struct Row {
  std::string text;
  char colour = ' ';
};

// The colour letters a row of one colour shows: the letter under every glyph, blanks blank.
inline std::string paint(const std::string& text, char colour) {
  std::string colours = text;
  for (char& c : colours) c = c == ' ' ? ' ' : colour;
  return colours;
}

// Expects inner rows first.. to read as `expected`, text and colours.
inline void expectInnerRows(const Screen& screen, int first, const std::vector<Row>& expected) {
  std::vector<std::string> texts;
  std::vector<std::string> colours;
  for (const Row& row : expected) {
    texts.push_back(row.text);
    colours.push_back(paint(row.text, row.colour));
  }
  const int last = first + static_cast<int>(expected.size()) - 1;
  EXPECT_EQ(innerRows(screen, first, last), texts);
  EXPECT_EQ(innerColours(screen, first, last), colours);
}

}  // namespace skorv
