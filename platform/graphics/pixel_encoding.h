// The framebuffer as real pixels for a terminal that takes them: sixel or kitty graphics, encoded
// by libchafa where the build has it (posix/), by nothing on Windows (windows/).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/graphics/graphics_display.h"
#include "platform/graphics/graphics_framebuffer.h"
#include "platform/terminal/terminal.h"

namespace skorv::gfx {

// The bytes that show `fb` over a terminal of `size` by `protocol` (kSixel or kKitty), leaving
// the last row free; nullopt where this build cannot encode pixels.
std::optional<std::string> encodePixels(const Framebuffer& fb, uint8_t background,
                                        PixelProtocol protocol, const TerminalSize& size);

}  // namespace skorv::gfx
