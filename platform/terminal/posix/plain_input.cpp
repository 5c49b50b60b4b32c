#include <unistd.h>

#include <cerrno>

#include "platform/terminal/plain_system.h"
#include "platform/terminal/posix/terminal_signals.h"
#include "platform/terminal/posix/waiting.h"

namespace skorv::system {
namespace {

struct PlainDevice {
  SavedHandlers handlers;
};

int nextInputByte(const sigset_t& waitMask) {
  for (;;) {
    if (breakSignalPending()) return kPlainBreakKey;
    if (waitReadable(STDIN_FILENO, -1, waitMask) != WaitResult::kReadable) continue;
    unsigned char byte = 0;
    const ssize_t n = read(STDIN_FILENO, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return -1;
  }
}

}  // namespace

void* plainOpen() {
  auto* plain = new PlainDevice{};
  installBreakHandler(plain->handlers);
  return plain;
}

void plainClose(void* context) {
  auto* plain = static_cast<PlainDevice*>(context);
  if (plain == nullptr) return;
  restoreHandlers(plain->handlers);
  delete plain;
}

int plainReadByte() {
  const sigset_t waitMask = blockWaitSignals();
  const int key = nextInputByte(waitMask);
  restoreSignalMask(waitMask);
  return key;
}

void plainSleep(int milliseconds) {
  const timespec deadline = deadlineAfter(milliseconds);
  while (!sleepUntil(deadline)) {
  }
}

}  // namespace skorv::system
