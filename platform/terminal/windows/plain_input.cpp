#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/terminal/plain_system.h"
#include "platform/terminal/windows/console_signals.h"

namespace skorv::system {

void* plainOpen() {
  // The lines are the same bytes as on any other system: a line feed stays a line feed.
  _setmode(_fileno(stdout), _O_BINARY);
  installBreakHandler(nullptr);
  return nullptr;
}

void plainClose(void*) {
  removeBreakHandler();
}

// A Ctrl-C does not cut a read that waits for a pipe short: it is seen when the read returns.
int plainReadByte() {
  if (breakSignalPending()) return kPlainBreakKey;
  unsigned char byte = 0;
  DWORD read = 0;
  if (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &read, nullptr) && read == 1) return byte;
  return breakSignalPending() ? kPlainBreakKey : -1;
}

void plainSleep(int milliseconds) {
  Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace skorv::system
