// Screen snapshots for tests: the model's text and attributes as rows of characters, so a failing
// test prints the screen it saw.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/screen/console_device.h"

namespace skorv {

// The bytes of rows first..last (0-based), each 80 characters, trailing blanks removed.
inline std::vector<std::string> screenRows(const Screen& screen, int first = 0,
                                           int last = Screen::kHeight - 1) {
  std::vector<std::string> rows;
  for (int y = first; y <= last; ++y) {
    std::string row;
    for (int x = 0; x < Screen::kWidth; ++x) row += static_cast<char>(screen.at(x, y).ch);
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  return rows;
}

// The attributes of rows first..last, one character per cell from `legend`, '?' for attributes
// the legend does not name; trailing cells of the legend's ' ' attribute removed.
inline std::vector<std::string> attributeRows(const Screen& screen,
                                              const std::map<uint8_t, char>& legend, int first,
                                              int last) {
  std::vector<std::string> rows;
  for (int y = first; y <= last; ++y) {
    std::string row;
    for (int x = 0; x < Screen::kWidth; ++x) {
      const auto found = legend.find(screen.at(x, y).attr);
      row += found == legend.end() ? '?' : found->second;
    }
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  return rows;
}

// The cursor as 1-based screen column and row, for readable comparisons.
struct CursorAt {
  int x = 1;
  int y = 1;
  friend bool operator==(const CursorAt&, const CursorAt&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const CursorAt& c) {
  return os << "(" << c.x << "," << c.y << ")";
}

inline CursorAt cursorOf(const Screen& screen) {
  return CursorAt{screen.cursorX + 1, screen.cursorY + 1};
}

}  // namespace skorv
