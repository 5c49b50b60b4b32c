/*
 * Plays a scripted user to a console and records what the console presents. type and mark queue
 * steps in order; readKey hands out the keys, and both readKey and sleep take the pictures that
 * are due. The callbacks reach the one PictureDevice through the context pointer.
 */
#include "tools/screen_picture_device.h"

#include <algorithm>

namespace skorv {
namespace {

PictureDevice& of(void* context) {
  return *static_cast<PictureDevice*>(context);
}

bool sameScreen(const Screen& a, const Screen& b) {
  return a.cells == b.cells && a.cursorX == b.cursorX && a.cursorY == b.cursorY;
}

// Takes the pictures that marks at the head of the script ask for: the program waits now.
void takeMarkedPictures(PictureDevice& self) {
  while (!self.script.empty() && !self.script.front().picture.empty()) {
    self.marked.emplace_back(std::move(self.script.front().picture), self.shown);
    self.script.pop_front();
  }
}

}  // namespace

void PictureDevice::type(std::string_view keys) {
  // The unsigned cast keeps bytes from 0x80 up positive, apart from the -1 that readKey returns at
  // the script's end.
  for (char c : keys) script.push_back({static_cast<unsigned char>(c), {}});
}

void PictureDevice::mark(std::string name) {
  // The name must not be empty, since an empty one makes the step count as a key.
  script.push_back({-1, std::move(name)});
}

ConsoleDevice PictureDevice::device() {
  ConsoleDevice d;
  d.context = this;
  d.present = [](void* c, Screen& screen, bool) {
    PictureDevice& self = of(c);
    markShown(screen);
    self.shown = screen;
    // Compares with the last kept frame only, so screens A, A, B, A are kept as A, B, A.
    if (self.frames.empty() || !sameScreen(self.frames.back(), screen)) {
      self.frames.push_back(screen);
    }
  };
  d.readKey = [](void* c) {
    PictureDevice& self = of(c);
    takeMarkedPictures(self);
    if (self.script.empty()) return -1;
    const int key = self.script.front().key;
    self.script.pop_front();
    return key;
  };
  d.sleep = [](void* c, int) { takeMarkedPictures(of(c)); };
  return d;
}

const Screen* lastFrameShowing(const std::vector<Screen>& frames, int row, std::string_view text) {
  // Searches from the newest frame back. An empty text matches the last frame. The result points
  // into `frames` and lasts only while that vector is unchanged.
  const auto found = std::find_if(frames.rbegin(), frames.rend(), [&](const Screen& s) {
    for (size_t i = 0; i < text.size(); ++i) {
      if (s.at(static_cast<int>(i), row).ch != static_cast<uint8_t>(text[i])) return false;
    }
    return true;
  });
  return found == frames.rend() ? nullptr : &*found;
}

}  // namespace skorv
