// A display for the graphics tests: no terminal, it keeps a copy of every picture presented.
#pragma once

#include <optional>
#include <string_view>

#include "platform/graphics/graphics.h"

namespace skorv::gfx {

struct RecordingDisplay {
  bool present = true;  // whether detection finds it
  std::string_view driver = "EGAVGA";
  int width = 640;
  int height = 480;

  int presents = 0;
  int closes = 0;
  Framebuffer shown;  // the framebuffer last presented
  uint8_t shownBackground = 0;

  // Makes `g` find this display when graphics open. Keep it alive and in place meanwhile.
  void attach(Graphics& g) {
    g.detectContext = this;
    g.detect = [](void* context, const ConsoleDevice&) -> std::optional<GraphicsDisplay> {
      RecordingDisplay& self = *static_cast<RecordingDisplay*>(context);
      if (!self.present) return std::nullopt;
      GraphicsDisplay d;
      d.driver = self.driver;
      d.width = self.width;
      d.height = self.height;
      d.context = context;
      d.present = [](const GraphicsDisplay& display, const Framebuffer& fb, uint8_t background) {
        RecordingDisplay& me = *static_cast<RecordingDisplay*>(display.context);
        ++me.presents;
        me.shown = fb;
        me.shownBackground = background;
      };
      d.close = [](const GraphicsDisplay& display) {
        ++static_cast<RecordingDisplay*>(display.context)->closes;
      };
      return d;
    };
  }
};

}  // namespace skorv::gfx
