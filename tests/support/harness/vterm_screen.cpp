#include "tests/support/harness/vterm_screen.h"

#include <vterm.h>

#include <algorithm>
#include <map>
#include <tuple>

namespace e2e {
namespace {

struct Rgb {
  int red, green, blue;
};

// The text-mode palette in its own order.
constexpr std::array<Rgb, 16> kTextPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

void collectReply(const char* bytes, size_t length, void* user) {
  static_cast<VtermScreen*>(user)->replies.append(bytes, length);
}

int textColorOf(const VTermScreen* vscreen, VTermColor color, bool foreground) {
  if (foreground && VTERM_COLOR_IS_DEFAULT_FG(&color)) return 7;
  if (!foreground && VTERM_COLOR_IS_DEFAULT_BG(&color)) return 0;
  if (VTERM_COLOR_IS_INDEXED(&color)) {
    if (color.indexed.idx < 16) return textColorOfAnsi(color.indexed.idx);
    vterm_screen_convert_color_to_rgb(vscreen, &color);
  }
  return nearestTextColor(color.rgb.red, color.rgb.green, color.rgb.blue);
}

bool isPlain(const TextCell& cell) {
  return cell.foreground == 7 && cell.background == 0 && !cell.bold && !cell.blink;
}

std::string describeAttributes(const TextCell& cell) {
  std::string text = std::to_string(cell.foreground) + " on " + std::to_string(cell.background);
  if (cell.bold) text += " bold";
  if (cell.blink) text += " blink";
  return text;
}

}  // namespace

VtermScreen::VtermScreen() : vt(vterm_new(kRows, kColumns)) {
  vterm_set_utf8(vt, 1);
  vterm_output_set_callback(vt, collectReply, this);
  VTermScreen* vscreen = vterm_obtain_screen(vt);
  // A program that switches to the alternate screen shows there, and loses it when it leaves.
  vterm_screen_enable_altscreen(vscreen, 1);
  vterm_screen_reset(vscreen, 1);
}

VtermScreen::~VtermScreen() {
  vterm_free(vt);
}

void feed(VtermScreen& screen, std::string_view bytes) {
  vterm_input_write(screen.vt, bytes.data(), bytes.size());
  vterm_screen_flush_damage(vterm_obtain_screen(screen.vt));
}

std::string takeReplies(VtermScreen& screen) {
  std::string replies;
  replies.swap(screen.replies);
  return replies;
}

ScreenSnapshot snapshot(const VtermScreen& screen) {
  ScreenSnapshot snap;
  const VTermScreen* vscreen = vterm_obtain_screen(screen.vt);
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(vscreen, VTermPos{row, column}, &cell);
      TextCell& out = snap.cells[static_cast<size_t>(row * kColumns + column)];
      out.glyph = cell.chars[0] == 0 || cell.chars[0] == static_cast<uint32_t>(-1)
                      ? U' '
                      : static_cast<char32_t>(cell.chars[0]);
      out.foreground = textColorOf(vscreen, cell.fg, true);
      out.background = textColorOf(vscreen, cell.bg, false);
      out.bold = cell.attrs.bold != 0;
      out.blink = cell.attrs.blink != 0;
    }
  }
  VTermPos cursor{};
  vterm_state_get_cursorpos(vterm_obtain_state(screen.vt), &cursor);
  snap.cursorRow = cursor.row + 1;
  snap.cursorColumn = cursor.col + 1;
  return snap;
}

const TextCell& cellAt(const ScreenSnapshot& snap, int row, int column) {
  row = std::clamp(row, 1, kRows);
  column = std::clamp(column, 1, kColumns);
  return snap.cells[static_cast<size_t>((row - 1) * kColumns + column - 1)];
}

std::string rowText(const ScreenSnapshot& snap, int row, Blanks blanks) {
  std::string text;
  for (int column = 1; column <= kColumns; ++column) text += utf8(cellAt(snap, row, column).glyph);
  if (blanks == Blanks::kTrim) text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

bool screenContains(const ScreenSnapshot& snap, std::string_view utf8Text) {
  for (int row = 1; row <= kRows; ++row) {
    if (rowText(snap, row, Blanks::kKeep).find(utf8Text) != std::string::npos) return true;
  }
  return false;
}

bool screenShows(const ScreenSnapshot& snap, std::string_view utf8Text) {
  std::string rows;
  for (int row = 1; row <= kRows; ++row) rows += rowText(snap, row, Blanks::kKeep);
  return rows.find(utf8Text) != std::string::npos;
}

std::string screenText(const ScreenSnapshot& snap) {
  std::string text;
  for (int row = 1; row <= kRows; ++row) text += rowText(snap, row) + '\n';
  text.erase(text.find_last_not_of('\n') + 1);
  return text;
}

std::string dump(const ScreenSnapshot& snap) {
  std::map<std::tuple<int, int, bool, bool>, char> letters;
  std::string legend;
  std::string out = "screen (cursor at row " + std::to_string(snap.cursorRow) + ", column " +
                    std::to_string(snap.cursorColumn) + "):\n";
  for (int row = 1; row <= kRows; ++row) {
    std::string layer;
    bool anyAttribute = false;
    for (int column = 1; column <= kColumns; ++column) {
      const TextCell& cell = cellAt(snap, row, column);
      if (isPlain(cell)) {
        layer += '.';
        continue;
      }
      anyAttribute = true;
      const auto key = std::make_tuple(cell.foreground, cell.background, cell.bold, cell.blink);
      auto [it, added] = letters.try_emplace(key, static_cast<char>('A' + letters.size() % 26));
      if (added) legend += std::string("  ") + it->second + " = " + describeAttributes(cell) + '\n';
      layer += it->second;
    }
    const std::string text = rowText(snap, row, Blanks::kKeep);
    const bool cursorHere = snap.cursorRow == row;
    if (!anyAttribute && !cursorHere && rowText(snap, row).empty()) continue;
    const std::string number = std::to_string(row);
    out += std::string(3 - number.size(), ' ') + number + " |" + text + "|\n";
    if (anyAttribute) out += "    |" + layer + "|\n";
    if (cursorHere)
      out += "     " + std::string(static_cast<size_t>(snap.cursorColumn - 1), ' ') + "^\n";
  }
  out += "  . = 7 on 0\n" + legend;
  return out;
}

int nearestTextColor(uint8_t red, uint8_t green, uint8_t blue) {
  int best = 0;
  int bestDistance = 1 << 30;
  for (int i = 0; i < 16; ++i) {
    const Rgb& p = kTextPalette[static_cast<size_t>(i)];
    const int distance = (p.red - red) * (p.red - red) + (p.green - green) * (p.green - green) +
                         (p.blue - blue) * (p.blue - blue);
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

int textColorOfAnsi(int index) {
  // ANSI order is red-green-blue in bits 0-2, the text mode's blue-green-red.
  constexpr std::array<int, 8> kOfAnsi = {0, 4, 2, 6, 1, 5, 3, 7};
  return kOfAnsi[static_cast<size_t>(index & 7)] + (index & 8);
}

std::string utf8(char32_t codePoint) {
  std::string out;
  const auto c = static_cast<uint32_t>(codePoint);
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace e2e
