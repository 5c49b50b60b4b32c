#include "tools/screen_picture_sessions.h"

#include "common/console.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/graphics_display_symbols.h"
#include "platform/graphics/graphics_memory_display.h"
#include "platform/terminal/cp437.h"
#include "ratio/run_driver.h"
#include "setup/setup_program.h"
#include "title/title_screen.h"
#include "tools/screen_picture.h"
#include "tools/screen_picture_bulletin.h"
#include "tools/screen_picture_device.h"
#include "tools/screen_picture_png.h"

namespace skorv {
namespace {

std::vector<uint8_t> pictureOf(const Screen& screen, const GlyphSet& glyphs) {
  return screenPicturePng(renderScreen(screen, glyphs));
}

// The title as the Linux console shows it at 80x25: its blocks and shades are code page 437
// glyphs of the screen picture.
Screen blockTitleScreen(const gfx::Framebuffer& shown, uint8_t background) {
  Screen screen = makeScreen(7);
  const std::vector<gfx::SymbolCell> cells =
      gfx::poolOntoBlocks(shown, background, Screen::kWidth, Screen::kHeight);
  for (int y = 0; y < Screen::kHeight; ++y) {
    for (int x = 0; x < Screen::kWidth; ++x) {
      const gfx::SymbolCell& cell = cells[static_cast<size_t>(y * Screen::kWidth + x)];
      const auto glyph = cp437FromCodePoint(cell.symbol).value_or('?');
      setCell(screen, x, y,
              Cell{glyph, static_cast<uint8_t>(cell.foreground | cell.background << 4)});
    }
  }
  setCursor(screen, 0, Screen::kHeight - 1);
  return screen;
}

// The title as a terminal that takes no pixels shows it at 80x25 in braille: each dot a square of
// 2x2 pixels in the cell's colour, placed as a braille font places it in an 8x16 cell.
std::vector<uint8_t> brailleTitlePicture(const gfx::Framebuffer& shown, uint8_t background) {
  ScreenPicture picture;
  picture.pixels.assign(static_cast<size_t>(kPictureWidth * kPictureHeight), background & 0x0F);
  const std::vector<gfx::SymbolCell> cells =
      gfx::poolOntoSymbols(shown, background, Screen::kWidth, Screen::kHeight);
  for (int cy = 0; cy < Screen::kHeight; ++cy) {
    for (int cx = 0; cx < Screen::kWidth; ++cx) {
      const gfx::SymbolCell& cell = cells[static_cast<size_t>(cy * Screen::kWidth + cx)];
      for (int column = 0; column < 2; ++column) {
        for (int row = 0; row < 4; ++row) {
          if (!gfx::brailleHasDot(cell.symbol, column, row)) continue;
          for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
              const int px = cx * kGlyphWidth + 1 + column * 4 + x;
              const int py = cy * kGlyphHeight + 1 + row * 4 + y;
              picture.pixels[static_cast<size_t>(py * kPictureWidth + px)] = cell.foreground;
            }
          }
        }
      }
    }
  }
  return screenPicturePng(picture);
}

std::string exitError(const char* program, int exitCode) {
  return std::string(program) + " ended with exit code " + std::to_string(exitCode) +
         " instead of 0";
}

// install with the board's settings: the menu, option 9's question with an answer being typed,
// option 2 refusing "12x", and the abort.
std::string setupPictures(const GlyphSet& glyphs, std::vector<NamedPicture>& out) {
  PictureDevice device;
  device.mark("install-menu.png");
  device.type("9C");
  device.mark("install-level-question.png");
  device.type(
      "\r2"
      "12x\r");
  device.mark("install-invalid-response.png");
  device.type("A");
  Console console = makeConsole(device.device());
  RunLog log;
  const int exitCode = runSetup(console, log);
  flushConsole(console);
  if (exitCode != 0) return exitError("install", exitCode);
  for (const auto& [name, screen] : device.marked) out.push_back({name, pictureOf(screen, glyphs)});
  out.push_back({"install-abort.png", pictureOf(device.shown, glyphs)});
  return {};
}

// skorv over the board: its title, the last screen of the record loop, the end.
std::string skorvPictures(const GlyphSet& glyphs, std::vector<NamedPicture>& out) {
  PictureDevice device;
  Console console = makeConsole(device.device());
  gfx::MemoryDisplay title;
  gfx::Graphics graphics = makeTitleGraphics(console);
  gfx::attachMemoryDisplay(graphics, title);
  const int exitCode = runSkorv(console, std::move(graphics));
  flushConsole(console);
  if (exitCode != 0) return exitError("skorv", exitCode);
  if (title.shown.pixels.empty()) return "skorv showed no title";
  const Screen* working = lastFrameShowing(device.frames, 0, "WORKING");
  if (working == nullptr) return "skorv never showed WORKING";
  const auto palette = framebufferPalette(title.background);
  out.push_back({"skorv-title.png",
                 encodePng({title.shown.width, title.shown.height, title.shown.pixels, palette})});
  out.push_back({"skorv-title-braille.png", brailleTitlePicture(title.shown, title.background)});
  out.push_back({"skorv-title-blocks.png",
                 pictureOf(blockTitleScreen(title.shown, title.background), glyphs)});
  out.push_back({"skorv-working.png", pictureOf(*working, glyphs)});
  out.push_back({"skorv-complete.png", pictureOf(device.shown, glyphs)});
  return {};
}

// The colour bulletin the run over the board left, as a caller's terminal shows it.
std::string bulletinPictures(const GlyphSet& glyphs, std::vector<NamedPicture>& out) {
  const BulletinScreen bulletin = shownColourBulletin();
  if (!bulletin.error.empty()) return bulletin.error;
  out.push_back({"bulletin-colour.png", pictureOf(bulletin.screen, glyphs)});
  return {};
}

}  // namespace

ProgramPictures makeProgramPictures(const GlyphSet& glyphs) {
  ProgramPictures result;
  result.error = setupPictures(glyphs, result.pictures);
  if (result.error.empty()) result.error = skorvPictures(glyphs, result.pictures);
  if (result.error.empty()) result.error = bulletinPictures(glyphs, result.pictures);
  if (!result.error.empty()) result.pictures.clear();
  return result;
}

}  // namespace skorv
