/*
 * Runs the graphics facility over one Graphics value that its calls share. Drivers and fonts go
 * into tables there first, because openGraphics() refuses a display whose driver is missing and
 * setTextStyle() a font that is. Opening stores the detected display and builds a framebuffer;
 * drawText() draws into that framebuffer and show() hands the whole of it to the display's
 * callback. A setting or drawing call on closed graphics returns an exit outcome, while other
 * failures leave a code in lastError for graphicsResult() to collect.
 */
#include "platform/graphics/graphics.h"

#include <algorithm>

#include "platform/terminal/terminal.h"

namespace skorv::gfx {
namespace {

constexpr std::string_view kNotInitialisedLine = "BGI Error: ";

// Borrows the wording from graphicsErrorText() and leaves lastError untouched, so graphicsResult()
// does not report this case.
Outcome notOpen(Graphics& g) {
  if (g.host.writeLine != nullptr) {
    const std::string line =
        std::string(kNotInitialisedLine) + graphicsErrorText(g, kNotInitialised);
    g.host.writeLine(g.host.context, line);
  }
  return Outcome::exit(1);
}

// Code and file name are replaced together, so an empty name also clears the one left by an
// earlier failure.
int fail(Graphics& g, int code, std::string fileName) {
  g.lastError = code;
  g.errorFileName = std::move(fileName);
  return code;
}

void show(const Graphics& g) {
  if (g.display.present != nullptr) g.display.present(g.display, g.framebuffer, g.background);
}

// The match is exact, case included: "EGAVGA" gives 2. The index is both the public driver number
// and the slot in g.drivers, so reordering kDriverNames renumbers the drivers.
std::optional<size_t> driverNumberOf(std::string_view name) {
  const auto* found = std::find(kDriverNames.begin(), kDriverNames.end(), name);
  if (found == kDriverNames.end()) return std::nullopt;
  return static_cast<size_t>(found - kDriverNames.begin());
}

// The driver name of a record: after the signature, up to the first zero byte of its 8 bytes.
std::string_view driverNameOf(std::span<const uint8_t> record) {
  std::string_view name(reinterpret_cast<const char*>(record.data()) + kDriverSignature.size(),
                        kDriverRecordSize - kDriverSignature.size());
  // A name that fills all 8 bytes has no zero; find() then gives npos and substr() keeps the whole
  // name.
  return name.substr(0, name.find('\0'));
}

void blankTextScreen(GraphicsHost& host) {
  if (host.screen == nullptr) return;
  blankScreen(*host.screen);
}

}  // namespace

Graphics makeGraphics(GraphicsHost host) {
  Graphics g;
  g.host = host;
  return g;
}

int registerFont(Graphics& g, std::span<const uint8_t> blob) {
  const std::optional<StrokedFont> font = readStrokedFont(blob);
  if (!font) return fail(g, kInvalidFont, "");
  // The number follows from the name inside the blob, so registering the same font again replaces
  // its slot and returns the same number.
  const int number = *fontNumberOf(font->name);
  g.fonts[static_cast<size_t>(number)] = font;
  return number;
}

int registerDriver(Graphics& g, std::span<const uint8_t> record) {
  // The size is tested first because std::equal() and driverNameOf() read the record's 12 bytes
  // without checking.
  if (record.size() != kDriverRecordSize ||
      !std::equal(kDriverSignature.begin(), kDriverSignature.end(), record.begin())) {
    return fail(g, kInvalidDriver, "");
  }
  const std::optional<size_t> number = driverNumberOf(driverNameOf(record));
  if (!number) return fail(g, kInvalidDriver, "");
  g.drivers[*number] = true;
  return static_cast<int>(*number);
}

int graphicsResult(Graphics& g) {
  const int code = g.lastError;
  g.lastError = kOk;
  return code;
}

std::string graphicsErrorText(const Graphics& g, int code) {
  switch (code) {
    case kOk:
      return "No error";
    case kNotInitialised:
      return "Graphics not initialized (use InitGraph)";
    case kNotDetected:
      return "Graphics hardware not detected";
    case kDriverFileNotFound:
      return "Device driver file not found (" + g.errorFileName + ")";
    case kInvalidDriver:
      return "Invalid device driver file (" + g.errorFileName + ")";
    case kInvalidFont:
      return "Invalid font file (" + g.errorFileName + ")";
    case kInvalidFontNumber:
      return "Invalid font number";
    case kInvalidParameter:
      return "Invalid parameter";
    default:
      return "Graphics error (" + std::to_string(code) + ")";
  }
}

void openGraphics(Graphics& g, int16_t& request, int16_t& mode, std::string_view) {
  // The null test also guards the dereference of the device in the detect call below.
  if (request != 0 || g.host.device == nullptr) {
    fail(g, kNotDetected, "");
    return;
  }
  std::optional<GraphicsDisplay> display = g.detect(g.detectContext, *g.host.device);
  if (!display) {
    fail(g, kNotDetected, "");
    return;
  }
  const std::optional<size_t> driver = driverNumberOf(display->driver);
  // Up to here only the error fields of g can have changed. A display needing "EGAVGA" looks at
  // slot 2; if that is false, the error text ends in "(EGAVGA.BGI)".
  if (!driver || !g.drivers[*driver]) {
    fail(g, kDriverFileNotFound, std::string(display->driver) + ".BGI");
    return;
  }
  // The text screen is settled before the picture covers it.
  ConsoleDevice& device = *g.host.device;
  if (device.present != nullptr && g.host.screen != nullptr) {
    device.present(device.context, *g.host.screen, true);
  }
  g.display = *display;
  g.framebuffer = makeFramebuffer(display->width, display->height);
  // Settings start afresh at each opening, while registered fonts and drivers carry over.
  g.placement = TextPlacement{Horizontal::kLeft, Vertical::kTop, 1};
  g.font = 0;
  g.background = 0;
  g.color = 15;
  g.open = true;
  mode = display->mode;
  show(g);
}

void closeGraphics(Graphics& g) {
  if (!g.open) return;
  // The callback must run before g.display is reset, which would lose both the callback and the
  // terminal it writes to.
  if (g.display.close != nullptr) g.display.close(g.display);
  g.open = false;
  g.display = GraphicsDisplay{};
  g.framebuffer = Framebuffer{};
  blankTextScreen(g.host);
  if (g.host.device != nullptr) {
    if (Terminal* terminal = terminalOf(*g.host.device)) invalidateTerminal(*terminal);
  }
}

uint16_t maxX(const Graphics& g) {
  // Coordinates start at 0, so a width of 640 gives 639.
  return g.open ? static_cast<uint16_t>(g.framebuffer.width - 1) : 0;
}

uint16_t maxY(const Graphics& g) {
  return g.open ? static_cast<uint16_t>(g.framebuffer.height - 1) : 0;
}

Outcome setTextJustification(Graphics& g, int horizontal, int vertical) {
  if (!g.open) return notOpen(g);
  if (horizontal < 0 || horizontal > 2 || vertical < 0 || vertical > 2) {
    fail(g, kInvalidParameter, "");
    return Outcome::proceed();
  }
  g.placement.horizontal = static_cast<Horizontal>(horizontal);
  g.placement.vertical = static_cast<Vertical>(vertical);
  return Outcome::proceed();
}

Outcome setTextStyle(Graphics& g, int font, int direction, int magnification) {
  if (!g.open) return notOpen(g);
  if (direction != 0 || magnification < 1 || magnification > 10 || font < 0 ||
      font >= static_cast<int>(g.fonts.size())) {
    fail(g, kInvalidParameter, "");
    return Outcome::proceed();
  }
  // Font 0 is exempt because it is built in and has no registered data. The range test above has
  // to come first, since it keeps this index inside the array.
  if (font != 0 && !g.fonts[static_cast<size_t>(font)]) {
    fail(g, kInvalidFontNumber, "");
    return Outcome::proceed();
  }
  g.font = font;
  g.placement.magnification = magnification;
  return Outcome::proceed();
}

Outcome setBackgroundColor(Graphics& g, int color) {
  if (!g.open) return notOpen(g);
  if (color < 0 || color > 15) {
    fail(g, kInvalidParameter, "");
    return Outcome::proceed();
  }
  g.background = static_cast<uint8_t>(color);
  // The pixels stay as they are; colour 0 takes on the background when presented, so the picture
  // has to be sent again.
  show(g);
  return Outcome::proceed();
}

Outcome setDrawingColor(Graphics& g, int color) {
  if (!g.open) return notOpen(g);
  if (color < 0 || color > 15) {
    fail(g, kInvalidParameter, "");
    return Outcome::proceed();
  }
  g.color = static_cast<uint8_t>(color);
  return Outcome::proceed();
}

Outcome drawText(Graphics& g, int x, int y, std::string_view text) {
  if (!g.open) return notOpen(g);
  const std::optional<StrokedFont>& font = g.fonts[static_cast<size_t>(g.font)];
  // Font 0 counts as success: nothing is drawn and no error is recorded.
  if (g.font == 0 || !font) return Outcome::proceed();
  drawStrokedText(g.framebuffer, *font, g.placement, x, y, text, g.color);
  show(g);
  return Outcome::proceed();
}

}  // namespace skorv::gfx
