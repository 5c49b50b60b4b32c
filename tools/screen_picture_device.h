// The console device the pictures are taken on: keys from a script in which marks name the
// pictures to take, and every screen it is shown kept.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/screen/console_device.h"

namespace skorv {

struct PictureDevice {
  struct Step {
    int key = -1;         // a key byte, when `picture` is empty
    std::string picture;  // a mark: the name of the picture of the screen at the next wait
  };

  std::deque<Step> script;
  Screen shown;                // the screen as last presented
  std::vector<Screen> frames;  // every presented screen that differs from the one before
  std::vector<std::pair<std::string, Screen>> marked;  // the pictures the marks asked for

  // Appends key bytes to the script.
  void type(std::string_view keys);
  // Appends a mark: the screen at the next key read or pause (after the keys before it) is
  // pictured as `name`.
  void mark(std::string name);

  // The device for a console. Keep this struct alive and in place while the console is used.
  ConsoleDevice device();
};

// The last of `frames` whose row `row` (0-based) begins with `text`, or nullptr.
const Screen* lastFrameShowing(const std::vector<Screen>& frames, int row, std::string_view text);

}  // namespace skorv
