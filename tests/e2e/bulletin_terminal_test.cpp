// The colour bulletin as a terminal shows it: the bytes of SKORV.cbs fed to libvterm on a screen
// filled with dots beforehand, so the cells the bulletin skips with cursor movements show.
#include <gtest/gtest.h>
#include <vterm.h>

#include <array>
#include <string>
#include <vector>

#include "output/bulletins.h"
#include "tests/scratch_directory.h"

namespace skorv {
namespace {

using testing::readWholeFile;
using testing::ScratchDirectory;

constexpr int kRows = 25;
constexpr int kColumns = 80;

// The code page 437 box characters a bulletin uses, as Unicode. The terminal is fed UTF-8, the
// way the board's terminal program would show them.
struct BoxGlyph {
  uint8_t byte;
  const char* utf8;
};
constexpr std::array<BoxGlyph, 12> kBoxGlyphs = {{
    {0xC9, "╔"},
    {0xCD, "═"},
    {0xBB, "╗"},
    {0xBA, "║"},
    {0xCC, "╠"},
    {0xD1, "╤"},
    {0xB9, "╣"},
    {0xB3, "│"},
    {0xD3, "╙"},
    {0xC4, "─"},
    {0xC1, "┴"},
    {0xBD, "╜"},
}};

std::string toUtf8(const std::string& cp437) {
  std::string out;
  for (char c : cp437) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      out += c;
      continue;
    }
    bool found = false;
    for (const BoxGlyph& glyph : kBoxGlyphs) {
      if (glyph.byte == byte) {
        out += glyph.utf8;
        found = true;
      }
    }
    if (!found) ADD_FAILURE() << "unexpected byte " << static_cast<int>(byte);
  }
  return out;
}

void appendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool hasIndex(const VTermColor& colour, uint8_t index) {
  return VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx == index;
}

// One letter per cell for its colours: F frame (bright yellow on red), T texts and names (bright
// blue on black), S separators and numbers (bright yellow on black), '.' the terminal's default
// colours, '?' anything else.
char colourClass(const VTermScreenCell& cell) {
  const bool defaults = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
  if (defaults && !cell.attrs.bold) return '.';
  if (!cell.attrs.bold) return '?';
  if (hasIndex(cell.fg, 3) && hasIndex(cell.bg, 1)) return 'F';
  if (hasIndex(cell.fg, 4) && hasIndex(cell.bg, 0)) return 'T';
  if (hasIndex(cell.fg, 3) && hasIndex(cell.bg, 0)) return 'S';
  return '?';
}

struct Snapshot {
  std::vector<std::string> text;     // each row in UTF-8
  std::vector<std::string> colours;  // each row's colour letters
};

// The screen after a terminal filled with dots has been sent `bytes` from its top-left corner.
Snapshot showOnTerminal(const std::string& bytes) {
  VTerm* vt = vterm_new(kRows, kColumns);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  vterm_state_set_bold_highbright(vterm_obtain_state(vt), 0);

  std::string fill;
  for (int row = 1; row <= kRows; ++row) {
    fill += "\x1B[" + std::to_string(row) + ";1H" + std::string(kColumns, '.');
  }
  fill += "\x1B[H";
  vterm_input_write(vt, fill.data(), fill.size());
  vterm_input_write(vt, bytes.data(), bytes.size());

  Snapshot snapshot;
  for (int row = 0; row < kRows; ++row) {
    std::string text;
    std::string colours;
    for (int col = 0; col < kColumns; ++col) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{row, col}, &cell);
      appendUtf8(text, cell.chars[0] == 0 ? ' ' : cell.chars[0]);
      colours += colourClass(cell);
    }
    snapshot.text.push_back(text);
    snapshot.colours.push_back(colours);
  }
  vterm_free(vt);
  return snapshot;
}

void expectRows(const std::vector<std::string>& actual, const std::vector<std::string>& expected,
                const char* layer) {
  ASSERT_GE(actual.size(), expected.size());
  for (size_t row = 0; row < expected.size(); ++row) {
    EXPECT_EQ(actual[row], expected[row]) << layer << " row " << row + 1;
  }
  const std::string untouched(kColumns, '.');
  for (size_t row = expected.size(); row < actual.size(); ++row) {
    EXPECT_EQ(actual[row], untouched) << layer << " row " << row + 1;
  }
}

TEST(BulletinTerminal, ColourBulletinStandsInItsColumnsAndColours) {
  ScratchDirectory directory;
  Console console = makeConsole(ConsoleDevice{});
  Bulletins bulletins;
  ConfigRecord config;
  config.ratioKind = 'F';
  config.bulletinLevel = 'H';
  UserRecord user;
  const std::string name = "JOHN SMITH";
  std::copy(name.begin(), name.end(), user.userName.begin());
  user.accessLevel = 'H';
  user.filesUploaded = 3;
  user.filesDownloaded = 45;
  ASSERT_FALSE(openBulletins(console, bulletins).stops());
  ASSERT_FALSE(writeBulletinLine(console, bulletins, user, config).stops());
  ASSERT_FALSE(closeBulletins(console, bulletins).stops());

  const Snapshot shown = showOnTerminal(toUtf8(readWholeFile("SKORV.cbs")));

  // clang-format off
  expectRows(shown.text, {
      ".........╔═══════════════════════════════════════════════════════════╗..........",
      ".........║.......................SKORV BULLETIN......................║..........",
      ".........║......THIS IS A LIST OF USERS THAT HAVE TEMPORARILY        ║..........",
      ".........║......LOST DOWNLOAD PRIVILEGES BECAUSE OF EXCESSIVE        ║..........",
      ".........║......DOWNLOADING.  THEIR NAMES WILL REMAIN ON THIS        ║..........",
      ".........║......LIST UNTIL THEIR UPLOAD/DOWNLOAD  RATIOS FALL        ║..........",
      ".........║......WITHIN THE GUIDELINES OF THIS BOARD.                 ║..........",
      ".........╠═════════════════════════════╤══════════════╤══════════════╣..........",
      ".........║.........Name................│   Uploads    │   Downloads  ║..........",
      ".........╠═════════════════════════════╤══════════════╤══════════════╣..........",
      ".........║   JOHN SMITH                │       3      │        45    ║..........",
      ".........╙─────────────────────────────┴──────────────┴──────────────╜..........",
  }, "text");
  expectRows(shown.colours, {
      ".........FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF..........",
      ".........F.......................TTTTTTTTTTTTTT......................F..........",
      ".........F......TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTF..........",
      ".........F......TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTF..........",
      ".........F......TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTF..........",
      ".........F......TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTF..........",
      ".........F......TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTF..........",
      ".........FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF..........",
      ".........F.........TTTT................SSSSTTTTTTTTTTTSSSSTTTTTTTTTTTF..........",
      ".........FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF..........",
      ".........FSTTTTTTTTTTTTTTTTTTTTTTTTTTTTSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSF..........",
      ".........FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF..........",
  }, "colours");
  // clang-format on
}

}  // namespace
}  // namespace skorv
