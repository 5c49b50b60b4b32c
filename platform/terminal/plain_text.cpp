#include <cstdint>

#include "platform/terminal/cp437.h"
#include "platform/terminal/plain_device.h"

namespace skorv {

std::string plainText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (b == '\r' || b == '\a' || b == '\b') continue;
    if (b == '\n') {
      text += '\n';
    } else {
      text += cp437Glyph(b);
    }
  }
  return text;
}

}  // namespace skorv
