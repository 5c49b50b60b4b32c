// Where open graphics are shown: the controlling terminal, found by asking it what it can show.
//
// A display is chosen once when graphics open and is held as a small struct of function pointers.
// On a terminal it presents the framebuffer over the whole window: as kitty or sixel pixels
// (encoded by libchafa) when the terminal answers that it takes them, as half blocks on the Linux
// console, else as Unicode braille symbols in the palette colours. A display without a terminal
// (tests) only keeps the pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/graphics/graphics_framebuffer.h"
#include "platform/screen/console_device.h"
#include "platform/terminal/terminal.h"

namespace skorv::gfx {

// How a terminal is shown pixels: as braille symbols, as half blocks (a terminal without braille
// in its fonts), or as real pixels.
enum class PixelProtocol { kSymbols, kBlocks, kSixel, kKitty };

struct GraphicsDisplay {
  std::string_view driver = "EGAVGA";  // the display driver its adapter needs
  int16_t mode = 2;                    // the driver's number of the default mode
  int width = 640;                     // the default mode's size in pixels
  int height = 480;
  PixelProtocol protocol = PixelProtocol::kSymbols;
  Terminal* terminal = nullptr;
  void* context = nullptr;  // for a display made by a test
  // Shows the framebuffer, colour 0 as `background`. Null: shows nothing.
  void (*present)(const GraphicsDisplay& display, const Framebuffer& fb,
                  uint8_t background) = nullptr;
  // Takes the picture off the screen. Null: nothing to take off.
  void (*close)(const GraphicsDisplay& display) = nullptr;
};

// The reply bytes of the detection queries, judged: kitty when the kitty graphics query was
// answered OK, sixel when the primary device attributes list 4, blocks when they are 6 alone (the
// Linux console's answer), else symbols.
PixelProtocol protocolFromReply(std::string_view reply);

// The display of the controlling terminal behind `device`: a VGA-class display in its 640x480
// mode, presenting with what the terminal answers it can show (symbols when it answers nothing).
// Returns nullopt without a terminal: then there is no supported display.
std::optional<GraphicsDisplay> detectTerminalDisplay(void* context, const ConsoleDevice& device);

// The bytes that show the framebuffer on a terminal of `size` by `protocol`, from the top-left
// corner: symbols fill every cell; pixels leave the last row free, so that the cursor moving below
// the picture scrolls nothing.
std::string encodeFramebuffer(const Framebuffer& fb, uint8_t background, PixelProtocol protocol,
                              const TerminalSize& size);

}  // namespace skorv::gfx
