// The colour bulletin as a terminal shows it: the SKORV.cbs of a real run fed to a terminal
// emulator whose screen was filled with dots beforehand, so the cells the bulletin skips with
// cursor movements show.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/harness/board_dir.h"
#include "tests/support/harness/board_records.h"
#include "tests/support/harness/pty_session.h"
#include "tests/support/harness/vterm_screen.h"

namespace e2e {
namespace {

// The code page 437 box characters a bulletin uses. The emulator is fed UTF-8, as a board's
// terminal program shows these bytes.
struct BoxGlyph {
  uint8_t byte;
  char32_t glyph;
};
constexpr std::array<BoxGlyph, 12> kBoxGlyphs = {{
    {0xC9, U'╔'},
    {0xCD, U'═'},
    {0xBB, U'╗'},
    {0xBA, U'║'},
    {0xCC, U'╠'},
    {0xD1, U'╤'},
    {0xB9, U'╣'},
    {0xB3, U'│'},
    {0xD3, U'╙'},
    {0xC4, U'─'},
    {0xC1, U'┴'},
    {0xBD, U'╜'},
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
    for (const BoxGlyph& box : kBoxGlyphs) {
      if (box.byte == byte) {
        out += utf8(box.glyph);
        found = true;
      }
    }
    if (!found) ADD_FAILURE() << "unexpected byte " << static_cast<int>(byte);
  }
  return out;
}

// One letter per cell for its colours: F frame (bright yellow on red), T texts and names (bright
// blue on black), S separators and numbers (bright yellow on black), '.' the terminal's own
// colours, '?' anything else. Yellow is SGR 33, brown (6) in the text-mode palette, made bright by
// bold.
char colourClass(const TextCell& cell) {
  if (!cell.bold) return cell.foreground == 7 && cell.background == 0 ? '.' : '?';
  if (cell.foreground == 6 && cell.background == 4) return 'F';
  if (cell.foreground == 1 && cell.background == 0) return 'T';
  if (cell.foreground == 6 && cell.background == 0) return 'S';
  return '?';
}

void expectRows(const ScreenSnapshot& shown, const std::vector<std::string>& expected,
                bool colours) {
  const std::string untouched(kColumns, '.');
  for (int row = 1; row <= kRows; ++row) {
    std::string actual;
    if (colours) {
      for (int column = 1; column <= kColumns; ++column) {
        actual += colourClass(cellAt(shown, row, column));
      }
    } else {
      actual = rowText(shown, row, Blanks::kKeep);
    }
    const size_t index = static_cast<size_t>(row - 1);
    EXPECT_EQ(actual, index < expected.size() ? expected[index] : untouched)
        << (colours ? "colours" : "text") << " of row " << row;
  }
}

TEST(BulletinTerminalTest, ColourBulletinStandsInItsColumnsAndColours) {
  BoardDir board;
  writeFile(board, "SKORV.CFG",
            configBytes({.ratioKind = 'F', .createBulletin = 1, .bulletinLevel = 'H'}));
  writeFile(board, "USER.CTL",
            userBytes({.userName = "JOHN SMITH",
                       .accessLevel = 'H',
                       .filesUploaded = 3,
                       .filesDownloaded = 45}));
  PtyStart start = startPty({.program = builtProgram("skorv"), .directory = board.path});
  ASSERT_TRUE(start.session) << start.error;
  ASSERT_EQ(waitForExit(*start.session, kProgramTimeout), exitedWith(0));
  const std::optional<std::string> bulletin = readFile(board, "SKORV.cbs");
  ASSERT_TRUE(bulletin);

  VtermScreen terminal;
  std::string dots;
  for (int row = 1; row <= kRows; ++row) {
    dots += "\x1B[" + std::to_string(row) + ";1H" + std::string(kColumns, '.');
  }
  feed(terminal, dots + "\x1B[H");
  feed(terminal, toUtf8(*bulletin));
  const ScreenSnapshot shown = snapshot(terminal);

  // clang-format off
  expectRows(shown, {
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
  }, false);
  expectRows(shown, {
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
  }, true);
  // clang-format on
}

}  // namespace
}  // namespace e2e
