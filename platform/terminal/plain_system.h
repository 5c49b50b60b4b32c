// What each system gives the plain device of plain_device.cpp (posix/plain_input.cpp,
// windows/plain_input.cpp): the Ctrl-C handler, the bytes of standard input, and a sleep.
#pragma once

namespace skorv::system {

// What a wait cut short by Ctrl-C returns; the break bit tells.
inline constexpr int kPlainBreakKey = 3;

// Installs the Ctrl-C handler of a device without a terminal and prepares standard output;
// returns what plainClose takes back.
void* plainOpen();
// Puts back what plainOpen changed.
void plainClose(void* context);
// The next byte of standard input; kPlainBreakKey when a Ctrl-C cut the wait short, -1 at the
// end of the input.
int plainReadByte();
void plainSleep(int milliseconds);

}  // namespace skorv::system
