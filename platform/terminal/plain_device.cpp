#include "platform/terminal/plain_device.h"

#include <cstdint>
#include <cstdio>

#include "platform/terminal/cp437.h"
#include "platform/terminal/plain_system.h"
#include "platform/terminal/signal_bits.h"

namespace skorv {
namespace {

void plainStream(void*, std::string_view bytes) {
  const std::string text = plainText(bytes);
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void plainPresent(void*, Screen&, bool now) {
  if (now) std::fflush(stdout);
}

int plainReadKey(void*) {
  return system::plainReadByte();
}

bool plainTakeBreak(void*) {
  return takeBreakSignal();
}

void plainSleep(void*, int milliseconds) {
  system::plainSleep(milliseconds);
}

}  // namespace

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

ConsoleDevice openPlainDevice() {
  ConsoleDevice device;
  device.context = system::plainOpen();
  device.present = plainPresent;
  device.stream = plainStream;
  device.readKey = plainReadKey;
  device.takeBreak = plainTakeBreak;
  device.sleep = plainSleep;
  device.signals = &pendingSignals();
  // Nothing typed ahead can be dropped from a stream that is not a terminal, and a log has no
  // bell: discardKeys and beep do nothing.
  return device;
}

void closePlainDevice(ConsoleDevice& device) {
  std::fflush(stdout);
  system::plainClose(device.context);
  device = ConsoleDevice{};
}

}  // namespace skorv
