/*
 * Chooses how a terminal can show pixels and turns the framebuffer into the bytes for it.
 * detectTerminalDisplay() sends two queries, protocolFromReply() judges the collected reply, and
 * the result is stored in a GraphicsDisplay with the two callbacks below. Each presentation then
 * encodes the whole framebuffer for the terminal's current size, with symbols as the fallback when
 * pixels cannot be encoded.
 */
#include "platform/graphics/graphics_display.h"

#include <algorithm>

#include "platform/graphics/graphics_display_symbols.h"
#include "platform/graphics/pixel_encoding.h"

namespace skorv::gfx {
namespace {

// The id 31 comes back in the answer, so it must stay the same here and in kKittyAnswer.
constexpr std::string_view kKittyQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr std::string_view kKittyAnswer = "\x1b_Gi=31;OK";
constexpr std::string_view kAttributesQuery = "\x1b[c";
constexpr std::string_view kAttributesAnswer = "\x1b[?";
constexpr std::string_view kKittyDeleteAll = "\x1b_Ga=d,d=A\x1b\\";
constexpr int kQueryTimeoutMs = 300;

// Every terminal answers the attributes query, and one that takes kitty graphics answers the
// kitty query before it; so the reply is complete at the end of the attributes answer.
bool attributesAnswered(std::string_view reply) {
  // The closing 'c' is looked for only after the prefix, so one in an earlier answer does not end
  // the wait: "\x1b[?62;4" is incomplete, "\x1b[?62;4c" complete.
  const size_t start = reply.find(kAttributesAnswer);
  return start != std::string_view::npos &&
         reply.find('c', start + kAttributesAnswer.size()) != std::string_view::npos;
}

void presentOnTerminal(const GraphicsDisplay& display, const Framebuffer& fb, uint8_t background) {
  std::string out = "\x1b[?25l\x1b[H";
  // Earlier images are deleted first, or each presentation would add another one. The cursor
  // hidden above stays hidden until closeOnTerminal() shows it.
  if (display.protocol == PixelProtocol::kKitty) out += kKittyDeleteAll;
  out += encodeFramebuffer(fb, background, display.protocol, terminalSize(*display.terminal));
  writeTerminal(*display.terminal, out);
}

void closeOnTerminal(const GraphicsDisplay& display) {
  std::string out;
  if (display.protocol == PixelProtocol::kKitty) out += kKittyDeleteAll;
  // Attributes are reset before the erase, because many terminals fill erased cells with the
  // current background colour.
  out += "\x1b[0m\x1b[2J\x1b[H\x1b[?25h";
  writeTerminal(*display.terminal, out);
}

}  // namespace

PixelProtocol protocolFromReply(std::string_view reply) {
  if (reply.find(kKittyAnswer) != std::string_view::npos) return PixelProtocol::kKitty;
  const size_t start = reply.find(kAttributesAnswer);
  if (start == std::string_view::npos) return PixelProtocol::kSymbols;
  const size_t first = start + kAttributesAnswer.size();
  const size_t end = reply.find('c', first);
  if (end == std::string_view::npos) return PixelProtocol::kSymbols;
  std::string_view params = reply.substr(first, end - first);
  // Only a lone 6 means blocks; a 6 within a longer list is ignored.
  if (params == "6") return PixelProtocol::kBlocks;
  while (!params.empty()) {
    const size_t semicolon = params.find(';');
    // Whole parameters are compared: "64;1;4" is tried as "64", "1" and "4", and only the last
    // matches. For the final one substr() gets npos and takes the rest.
    if (params.substr(0, semicolon) == "4") return PixelProtocol::kSixel;
    if (semicolon == std::string_view::npos) break;
    params.remove_prefix(semicolon + 1);
  }
  return PixelProtocol::kSymbols;
}

std::string encodeFramebuffer(const Framebuffer& fb, uint8_t background, PixelProtocol protocol,
                              const TerminalSize& size) {
  if (size.columns <= 0 || size.rows <= 0) return {};
  switch (protocol) {
    case PixelProtocol::kSixel:
    case PixelProtocol::kKitty:
      // The picture leaves the last row free (an image that reached it would scroll the
      // screen); that row shows the background, so that the whole screen has the title's colour.
      if (std::optional<std::string> pixels = encodePixels(fb, background, protocol, size)) {
        return *std::move(pixels) + backgroundRowToTerminal(size.rows, size.columns, background);
      }
      // Without encoded pixels, control leaves the switch and symbols are sent instead.
      break;
    case PixelProtocol::kBlocks:
      return symbolsToTerminal(poolOntoBlocks(fb, background, size.columns, size.rows),
                               size.columns);
    case PixelProtocol::kSymbols:
      break;
  }
  return symbolsToTerminal(poolOntoSymbols(fb, background, size.columns, size.rows), size.columns);
}

std::optional<GraphicsDisplay> detectTerminalDisplay(void*, const ConsoleDevice& device) {
  Terminal* terminal = terminalOf(device);
  if (terminal == nullptr) return std::nullopt;
  std::string reply;
  // The kitty query goes first because reading stops at the end of the attributes answer; in the
  // other order its answer could be missed.
  const std::string query = std::string(kKittyQuery) + std::string(kAttributesQuery);
  // A terminal that answers neither query still shows symbols.
  (void)queryTerminal(*terminal, query, reply, attributesAnswered, kQueryTimeoutMs);
  // Driver, mode and size keep the struct's defaults, so the picture is 640x480 whatever the
  // window size.
  GraphicsDisplay display;
  display.protocol = protocolFromReply(reply);
  display.terminal = terminal;
  display.present = presentOnTerminal;
  display.close = closeOnTerminal;
  return display;
}

}  // namespace skorv::gfx
