#include "tools/screen_picture_sessions.h"

#include "common/console.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/graphics_memory_display.h"
#include "ratio/run_driver.h"
#include "setup/setup_program.h"
#include "title/title_screen.h"
#include "tools/sample_board.h"
#include "tools/screen_picture.h"
#include "tools/screen_picture_bulletin.h"
#include "tools/screen_picture_device.h"
#include "tools/screen_picture_png.h"

namespace skorv {
namespace {

std::vector<uint8_t> pictureOf(const Screen& screen, const GlyphSet& glyphs) {
  return screenPicturePng(renderScreen(screen, glyphs));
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
  const int exitCode = runSetup(console);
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
  out.push_back({"skorv-working.png", pictureOf(*working, glyphs)});
  out.push_back({"skorv-complete.png", pictureOf(device.shown, glyphs)});
  return {};
}

// The colour bulletin over the sample board's users, as a caller's terminal shows it.
std::string bulletinPictures(const GlyphSet& glyphs, std::vector<NamedPicture>& out) {
  const BulletinScreen bulletin =
      colourBulletinScreen(sample::sampleUsers(), sample::sampleConfig());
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
