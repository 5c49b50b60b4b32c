// A terminal emulator (libvterm) of 80x25 with UTF-8 on, and snapshots of what it shows.
//
// Colours are given as numbers of the 16-colour text-mode palette (0 black, 1 blue, 2 green,
// 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, 8 dark grey, ... 12 light red, 14 yellow,
// 15 white), not in the terminal's ANSI order: SGR 31 is red (4), SGR 94 light blue (9). A
// colour the program never set is the terminal's default: light grey (7) as foreground, black (0)
// as background. A colour of the 256-colour cube or an RGB colour is mapped to the nearest of the
// 16 text-mode colours (the VGA values 0x00, 0x55, 0xAA, 0xFF; brown is 0xAA5500). Bold is
// reported as it is and never folded into the colour.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct VTerm;

namespace e2e {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;

struct TextCell {
  char32_t glyph = U' ';  // the cell's first code point; a blank cell is a space
  int foreground = 7;
  int background = 0;
  bool bold = false;
  bool blink = false;
  friend bool operator==(const TextCell&, const TextCell&) = default;
};

struct ScreenSnapshot {
  std::array<TextCell, kRows * kColumns> cells{};
  int cursorRow = 1;     // 1-based
  int cursorColumn = 1;  // 1-based
};

// The emulator a pseudo-terminal session feeds. Replies the terminal sends back (answers to
// queries) are collected in `replies` for the owner to pass on.
struct VtermScreen {
  VTerm* vt = nullptr;
  std::string replies;

  VtermScreen();
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;
};

// Interprets bytes the program wrote to its terminal.
void feed(VtermScreen& screen, std::string_view bytes);
// Takes the replies collected since the last call.
std::string takeReplies(VtermScreen& screen);
ScreenSnapshot snapshot(const VtermScreen& screen);

// The cell at a 1-based row and column (clamped to the screen).
const TextCell& cellAt(const ScreenSnapshot& snap, int row, int column);
// A 1-based row as UTF-8, all 80 columns, or without its trailing blanks.
enum class Blanks { kKeep, kTrim };
std::string rowText(const ScreenSnapshot& snap, int row, Blanks blanks = Blanks::kTrim);
// True when some row holds the text.
bool screenContains(const ScreenSnapshot& snap, std::string_view utf8);
// True when the screen holds the text, wrapped at the screen's edge where it is longer than a row.
bool screenShows(const ScreenSnapshot& snap, std::string_view utf8);
// The rows with trailing blanks trimmed, joined by '\n', trailing empty rows dropped.
std::string screenText(const ScreenSnapshot& snap);

// The screen for a failure message: each non-empty row as text, under it a layer of one letter a
// cell naming its attributes ('.' for light grey on black, plain), the cursor marked with '^' on
// a line of its own under its row, and a legend of the letters.
std::string dump(const ScreenSnapshot& snap);

// The text-mode colour nearest to an RGB colour (the VGA palette, brown as 0xAA5500).
int nearestTextColor(uint8_t red, uint8_t green, uint8_t blue);
// The text-mode colour of an ANSI colour index 0-15 (1 red is 4, 4 blue is 1, 9 light red 12).
int textColorOfAnsi(int index);

// UTF-8 encoding of a code point.
std::string utf8(char32_t codePoint);

}  // namespace e2e
