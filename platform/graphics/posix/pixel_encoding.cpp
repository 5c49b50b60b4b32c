/*
 * Expands palette indices to RGBA and has libchafa print them as one string of terminal output.
 * encodePixels picks the pixel mode; encodeWithChafa configures a canvas, draws, prints and
 * releases what it created.
 */
#include "platform/graphics/pixel_encoding.h"

#include <chafa.h>

#include <algorithm>
#include <vector>

namespace skorv::gfx {
namespace {

// The cell size assumed when the terminal does not tell its size in pixels.
constexpr int kAssumedCellWidth = 10;
constexpr int kAssumedCellHeight = 20;

std::vector<uint8_t> rgbaOf(const Framebuffer& fb, uint8_t background) {
  std::vector<uint8_t> rgba;
  rgba.reserve(fb.pixels.size() * 4);
  for (uint8_t pixel : fb.pixels) {
    const Rgb c = shownColor(pixel, background);
    // Alpha is 0xFF throughout, so colour 0 is painted as the background colour and not left
    // transparent.
    rgba.insert(rgba.end(), {c.r, c.g, c.b, 0xFF});
  }
  return rgba;
}

std::string encodeWithChafa(const Framebuffer& fb, uint8_t background, ChafaPixelMode mode,
                            const TerminalSize& size) {
  // 25 terminal rows give a picture of 24; a terminal of one row still gets one.
  const int rows = std::max(1, size.rows - 1);
  // Both pixel sizes must be known, otherwise the assumed width and height are used together.
  const bool pixelsKnown = size.pixelWidth > 0 && size.pixelHeight > 0;
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, size.columns, rows);
  chafa_canvas_config_set_cell_geometry(
      config, pixelsKnown ? size.pixelWidth / size.columns : kAssumedCellWidth,
      pixelsKnown ? size.pixelHeight / size.rows : kAssumedCellHeight);
  chafa_canvas_config_set_pixel_mode(config, mode);
  // The canvas takes its own copy of the configuration, so the settings have to be made before
  // this call.
  ChafaCanvas* canvas = chafa_canvas_new(config);
  const std::vector<uint8_t> rgba = rgbaOf(fb, background);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), fb.width,
                               fb.height, fb.width * 4);
  ChafaTermInfo* info = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
  GString* printed = chafa_canvas_print(canvas, info);
  // Copied by length before the GString and its buffer are freed.
  std::string out(printed->str, printed->len);
  g_string_free(printed, TRUE);
  chafa_term_info_unref(info);
  chafa_canvas_unref(canvas);
  chafa_canvas_config_unref(config);
  return out;
}

}  // namespace

std::optional<std::string> encodePixels(const Framebuffer& fb, uint8_t background,
                                        PixelProtocol protocol, const TerminalSize& size) {
  // Whatever is not kKitty is encoded as sixel, so callers pass only those two protocols.
  return encodeWithChafa(
      fb, background,
      protocol == PixelProtocol::kKitty ? CHAFA_PIXEL_MODE_KITTY : CHAFA_PIXEL_MODE_SIXELS, size);
}

}  // namespace skorv::gfx
