#include "platform/graphics/pixel_encoding.h"

namespace skorv::gfx {

// No pixel encoder is built for Windows: the picture is drawn in symbols there.
std::optional<std::string> encodePixels(const Framebuffer&, uint8_t, PixelProtocol,
                                        const TerminalSize&) {
  return std::nullopt;
}

}  // namespace skorv::gfx
