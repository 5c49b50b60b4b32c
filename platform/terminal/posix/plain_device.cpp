#include "platform/terminal/plain_device.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/terminal/posix/terminal_signals.h"
#include "platform/terminal/posix/waiting.h"

namespace skorv {
namespace {

constexpr int kBreakKey = 3;  // what a wait cut short by Ctrl-C returns; the break flag tells

struct PlainDevice {
  SavedHandlers handlers;
};

void plainStream(void*, std::string_view bytes) {
  const std::string text = plainText(bytes);
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void plainPresent(void*, Screen&, bool now) {
  if (now) std::fflush(stdout);
}

int nextInputByte(const sigset_t& waitMask) {
  for (;;) {
    if (breakSignalPending()) return kBreakKey;
    if (waitReadable(STDIN_FILENO, -1, waitMask) != WaitResult::kReadable) continue;
    unsigned char byte = 0;
    const ssize_t n = read(STDIN_FILENO, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return -1;
  }
}

int plainReadKey(void*) {
  const sigset_t waitMask = blockWaitSignals();
  const int key = nextInputByte(waitMask);
  restoreSignalMask(waitMask);
  return key;
}

bool plainTakeBreak(void*) {
  return takeBreakSignal();
}

void plainSleep(void*, int milliseconds) {
  const timespec deadline = deadlineAfter(milliseconds);
  while (!sleepUntil(deadline)) {
  }
}

}  // namespace

ConsoleDevice openPlainDevice() {
  auto* plain = new PlainDevice{};
  installBreakHandler(plain->handlers);
  ConsoleDevice device;
  device.context = plain;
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
  auto* plain = static_cast<PlainDevice*>(device.context);
  if (plain) {
    restoreHandlers(plain->handlers);
    delete plain;
  }
  device = ConsoleDevice{};
}

}  // namespace skorv
