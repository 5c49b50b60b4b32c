// The graphics facility: a 640x480, 16-colour framebuffer shown on the controlling terminal, with
// registration of fonts and drivers held in memory, stroked text, and the way back to text.
//
// The facility is a value owned by the program (no hidden state). While graphics are not open,
// every drawing or drawing-setting operation draws nothing, writes the line
// "BGI Error: Graphics not initialized (use InitGraph)" on the text console and returns
// Outcome::exit(1). Other failures are error codes: 0 for none, negative for an error, kept as
// the last error until it is read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/graphics/graphics_display.h"
#include "platform/graphics/graphics_font.h"
#include "platform/graphics/graphics_framebuffer.h"
#include "platform/graphics/graphics_text.h"
#include "platform/outcome.h"
#include "platform/screen/console_device.h"

namespace skorv::gfx {

inline constexpr int kOk = 0;
inline constexpr int kNotInitialised = -1;      // "Graphics not initialized (use InitGraph)"
inline constexpr int kNotDetected = -2;         // no supported display
inline constexpr int kDriverFileNotFound = -3;  // the display's driver is not registered
inline constexpr int kInvalidDriver = -4;       // a driver record that is not one
inline constexpr int kInvalidFont = -5;         // a font blob that is not one
inline constexpr int kInvalidFontNumber = -6;   // a text style naming a font not registered
inline constexpr int kInvalidParameter = -7;    // a setting outside its range

// The display drivers the facility has a place for; a driver's number is its index.
inline constexpr std::array<std::string_view, 4> kDriverNames = {"ATT", "CGA", "EGAVGA", "HERC"};
// A driver record: "DRVR" and the driver's name padded with zero bytes to 8.
inline constexpr std::string_view kDriverSignature = "DRVR";
inline constexpr size_t kDriverRecordSize = 12;

// The text console under the graphics: where the facility writes its error line, and the screen
// model that closing blanks (the device shows it; a terminal behind it is repainted whole).
struct GraphicsHost {
  void* context = nullptr;
  void (*writeLine)(void* context, std::string_view line) = nullptr;
  Screen* screen = nullptr;
  ConsoleDevice* device = nullptr;
};

// Finds the display when graphics open; nullopt when there is no supported one.
using DetectDisplay = std::optional<GraphicsDisplay> (*)(void* context,
                                                         const ConsoleDevice& device);

struct Graphics {
  GraphicsHost host;
  DetectDisplay detect = detectTerminalDisplay;
  void* detectContext = nullptr;

  std::array<std::optional<StrokedFont>, kFontNames.size() + 1> fonts{};  // by font number
  std::array<bool, kDriverNames.size()> drivers{};                        // by driver number
  int lastError = kOk;
  std::string errorFileName;  // the file an error text names; empty for data held in memory

  bool open = false;
  GraphicsDisplay display;
  Framebuffer framebuffer;
  TextPlacement placement;
  int font = 0;  // 0: the facility's own font, which draws nothing (no bitmap font is carried)
  uint8_t background = 0;
  uint8_t color = 15;
};

// The facility in its not-open state, writing to and clearing `host`, finding its display on the
// host's device.
Graphics makeGraphics(GraphicsHost host);

// Registers a font blob (see graphics_font.h), which must stay in memory. Returns its font number
// (1-4), or kInvalidFont (also the last error) when the blob is not a valid font.
int registerFont(Graphics& g, std::span<const uint8_t> blob);
// Registers a driver record, which must stay in memory. Returns its driver number (0-3), or
// kInvalidDriver (also the last error) when it is not a record of a driver in kDriverNames.
int registerDriver(Graphics& g, std::span<const uint8_t> record);

// The last error code, which is then reset to kOk.
int graphicsResult(Graphics& g);
// The message for an error code; a file named in it is the one of the last such error.
std::string graphicsErrorText(const Graphics& g, int code);

// Request 0 finds the display and opens its default mode (`mode` is set to its number): the
// screen is cleared to colour 0, drawing colour 15 on background 0, text left and top in font 0
// at magnification 1. Other requests are not served. On failure the last error is set
// (kNotDetected, kDriverFileNotFound when the display's driver is not registered) and graphics
// stay not open. The driver path is not used: no driver is loaded from a file.
void openGraphics(Graphics& g, int16_t& request, int16_t& mode, std::string_view driverPath);
// Takes the graphics off the display, blanks the text screen in its current attribute with the
// cursor top-left, and has the terminal repainted. Does nothing when graphics are not open.
void closeGraphics(Graphics& g);

// The largest x and y of the open mode; 0 when graphics are not open.
uint16_t maxX(const Graphics& g);
uint16_t maxY(const Graphics& g);

// Drawing and drawing settings. Not open: the error line and Outcome::exit(1). A value out of
// range (justification 0-2, direction 0, magnification 1-10, colour 0-15, a registered font) sets
// the last error (kInvalidParameter, kInvalidFontNumber) and changes nothing.
Outcome setTextJustification(Graphics& g, int horizontal, int vertical);
Outcome setTextStyle(Graphics& g, int font, int direction, int magnification);
Outcome setBackgroundColor(Graphics& g, int color);
Outcome setDrawingColor(Graphics& g, int color);
// Draws the strokes of `text` at the anchor (x, y); nothing else on the screen changes.
Outcome drawText(Graphics& g, int x, int y, std::string_view text);

}  // namespace skorv::gfx
