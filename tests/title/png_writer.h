// Writes a framebuffer as a PNG image, so that a test's picture can be looked at.
#pragma once

#include <string>

#include "platform/graphics_framebuffer.h"

namespace skorv::gfx {

// Writes `fb` in its palette colours, colour 0 as `background`, to `path` (8-bit RGB, stored
// deflate blocks). Returns false when the file cannot be written.
bool writePng(const std::string& path, const Framebuffer& fb, uint8_t background);

}  // namespace skorv::gfx
