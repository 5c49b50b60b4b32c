#include "platform/terminal/plain_device.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/terminal/windows/console_signals.h"

namespace skorv {
namespace {

constexpr int kBreakKey = 3;  // what a wait cut short by Ctrl-C returns; the break flag tells

void plainStream(void*, std::string_view bytes) {
  const std::string text = plainText(bytes);
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void plainPresent(void*, Screen&, bool now) {
  if (now) std::fflush(stdout);
}

int plainReadKey(void*) {
  if (breakSignalPending()) return kBreakKey;
  unsigned char byte = 0;
  DWORD read = 0;
  if (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &read, nullptr) && read == 1) return byte;
  return breakSignalPending() ? kBreakKey : -1;
}

bool plainTakeBreak(void*) {
  return takeBreakSignal();
}

void plainSleep(void*, int milliseconds) {
  Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace

ConsoleDevice openPlainDevice() {
  // The lines are the same bytes as on any other system: a line feed stays a line feed.
  _setmode(_fileno(stdout), _O_BINARY);
  installBreakHandler(nullptr);
  ConsoleDevice device;
  device.present = plainPresent;
  device.stream = plainStream;
  device.readKey = plainReadKey;
  device.takeBreak = plainTakeBreak;
  device.sleep = plainSleep;
  device.signals = &pendingSignals();
  // Nothing typed ahead can be dropped from a stream that is not a console, and a log has no
  // bell: discardKeys and beep do nothing.
  return device;
}

void closePlainDevice(ConsoleDevice& device) {
  std::fflush(stdout);
  removeBreakHandler();
  device = ConsoleDevice{};
}

}  // namespace skorv
