// Run inside a terminal: detects the graphics display there and writes what it found ("sixel",
// "kitty", "symbols" or "none") to the file named by the first argument.
#include <cstdio>

#include "platform/graphics/graphics_display.h"
#include "platform/terminal/terminal.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  skorv::ConsoleDevice device = skorv::openConsoleDevice();
  const std::optional<skorv::gfx::GraphicsDisplay> display =
      skorv::gfx::detectTerminalDisplay(nullptr, device);
  skorv::closeConsoleDevice(device);
  const char* found = "none";
  if (display) {
    switch (display->protocol) {
      case skorv::gfx::PixelProtocol::kSixel:
        found = "sixel";
        break;
      case skorv::gfx::PixelProtocol::kKitty:
        found = "kitty";
        break;
      case skorv::gfx::PixelProtocol::kBlocks:
        found = "blocks";
        break;
      case skorv::gfx::PixelProtocol::kSymbols:
        found = "symbols";
        break;
    }
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 1;
  std::fputs(found, out);
  return std::fclose(out) == 0 ? 0 : 1;
}
