/*
 * Places a text around its anchor and strokes it. drawStrokedText scales the whole advance width
 * to find the left edge, derives the baseline, then has drawGlyph join the points of each glyph.
 * The pen position stays in design units, so rounding does not add up from glyph to glyph.
 */
#include "platform/graphics/graphics_text.h"

namespace skorv::gfx {
namespace {

int startX(int x, int widthPixels, Horizontal h) {
  switch (h) {
    case Horizontal::kLeft:
      return x;
    case Horizontal::kCentre:
      return x - widthPixels / 2;
    case Horizontal::kRight:
      return x - widthPixels;
  }
  return x;
}

int baselineY(int y, const StrokedFont& font, Scale scale, Vertical v) {
  // y grows downward, so the baseline lies above the descender line and below the cap line.
  switch (v) {
    case Vertical::kBottom:
      return y - scaled(font.descent, scale);
    case Vertical::kCentre:
      return y + scaled(font.capHeight, scale) / 2;
    case Vertical::kTop:
      return y + scaled(font.capHeight, scale);
  }
  return y;
}

// Strokes one glyph whose left edge lies `penUnits` design units right of the text's start.
void drawGlyph(Framebuffer& fb, const Glyph& glyph, Scale scale, int originX, int penUnits,
               int baseline, uint8_t color) {
  // The pen starts up for each glyph, so its first point only sets a position and no line joins
  // two glyphs.
  bool penDown = false;
  int lastX = 0;
  int lastY = 0;
  for (size_t i = 0; i < glyph.pointCount(); ++i) {
    const StrokePoint p = glyph.point(i);
    if (p.penUp()) {
      penDown = false;
      continue;
    }
    // The sum is scaled, not its parts: at 1/3, 10 + 1 units give 4 pixels, while scaled apart
    // they give 3 + 0.
    const int x = originX + scaled(penUnits + p.x, scale);
    const int y = baseline + scaled(p.y, scale);
    if (penDown) drawLine(fb, lastX, lastY, x, y, color);
    penDown = true;
    lastX = x;
    lastY = y;
  }
}

}  // namespace

int scaled(int units, Scale scale) {
  const int product = units * scale.numerator;
  const int half = scale.denominator / 2;
  // Division truncates toward zero, so negative products are mirrored: -5 at 1/2 gives -((5 + 1) /
  // 2) = -3.
  return product >= 0 ? (product + half) / scale.denominator
                      : -((-product + half) / scale.denominator);
}

int textWidthUnits(const StrokedFont& font, std::string_view text) {
  int width = 0;
  for (char c : text) {
    if (std::optional<Glyph> g = glyphOf(font, static_cast<uint8_t>(c))) width += g->width;
  }
  return width;
}

void drawStrokedText(Framebuffer& fb, const StrokedFont& font, const TextPlacement& placement,
                     int x, int y, std::string_view text, uint8_t color) {
  const Scale scale = kMagnification[static_cast<size_t>(placement.magnification - 1)];
  const int originX = startX(x, scaled(textWidthUnits(font, text), scale), placement.horizontal);
  const int baseline = baselineY(y, font, scale, placement.vertical);
  int penUnits = 0;
  for (char c : text) {
    const std::optional<Glyph> glyph = glyphOf(font, static_cast<uint8_t>(c));
    // A missing glyph must not move the pen, because textWidthUnits did not count it either.
    if (!glyph) continue;
    drawGlyph(fb, *glyph, scale, originX, penUnits, baseline, color);
    penUnits += glyph->width;
  }
}

}  // namespace skorv::gfx
