/*
 * Hooks a MemoryDisplay into a Graphics through callbacks: detection hands out a display whose
 * present step copies the framebuffer and background.
 */
#include "platform/graphics/graphics_memory_display.h"

#include <optional>

namespace skorv::gfx {

void attachMemoryDisplay(Graphics& g, MemoryDisplay& display) {
  g.detectContext = &display;
  // Captures nothing: the MemoryDisplay travels as the context pointer.
  g.detect = [](void* context, const ConsoleDevice&) -> std::optional<GraphicsDisplay> {
    GraphicsDisplay d;
    d.context = context;
    d.present = [](const GraphicsDisplay& shownOn, const Framebuffer& fb, uint8_t background) {
      MemoryDisplay& self = *static_cast<MemoryDisplay*>(shownOn.context);
      self.shown = fb;
      self.background = background;
    };
    return d;
  };
}

}  // namespace skorv::gfx
