// Measuring what was drawn in a framebuffer, for the graphics tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ostream>

#include "platform/graphics/graphics_framebuffer.h"

namespace skorv::gfx {

// The smallest rectangle holding every pixel that is not colour 0, both corners included.
struct InkBox {
  int left = 0;
  int top = 0;
  int right = -1;
  int bottom = -1;
  bool empty() const { return right < left; }
  int height() const { return bottom - top; }  // the distance from the top row to the bottom row
  friend bool operator==(const InkBox&, const InkBox&) = default;
  friend std::ostream& operator<<(std::ostream& os, const InkBox& b) {
    return os << "(" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom << ")";
  }
};

inline InkBox inkBox(const Framebuffer& fb) {
  InkBox box{fb.width, fb.height, -1, -1};
  for (int y = 0; y < fb.height; ++y) {
    for (int x = 0; x < fb.width; ++x) {
      if (fb.at(x, y) == 0) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box.right < 0 ? InkBox{} : box;
}

}  // namespace skorv::gfx
