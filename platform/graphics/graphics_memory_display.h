// A display with no terminal behind it: a VGA display in its 640x480 mode that keeps the
// framebuffer it was last shown. Programs run for pictures or tests show their graphics on it.
#pragma once

#include <cstdint>

#include "platform/graphics/graphics.h"

namespace skorv::gfx {

struct MemoryDisplay {
  Framebuffer shown;       // the framebuffer last presented; no pixels while nothing was
  uint8_t background = 0;  // the colour that colour 0 was shown as
};

// Makes `g` find `display` when graphics open. `display` must stay alive and in place while `g`
// is used.
void attachMemoryDisplay(Graphics& g, MemoryDisplay& display);

}  // namespace skorv::gfx
