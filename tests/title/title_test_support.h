// A console and a graphics facility for the title tests, with a display that keeps its pictures.
#pragma once

#include "common/console.h"
#include "platform/graphics/graphics.h"
#include "tests/platform/graphics_test_display.h"
#include "tests/support/scripted_device.h"
#include "title/title_screen.h"

namespace skorv {

struct TitleRig {
  ScriptedDevice device;
  Console console = makeConsole(device.device());
  gfx::Graphics graphics = makeTitleGraphics(console);
  gfx::RecordingDisplay display;

  TitleRig() { display.attach(graphics); }
  TitleRig(const TitleRig&) = delete;
  TitleRig& operator=(const TitleRig&) = delete;
};

}  // namespace skorv
