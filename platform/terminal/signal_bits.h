// The signal bits of the console device (kBreakSignal, kRepaintSignal): raised by the system's
// handlers, which may run at any moment (a signal handler, the thread of a console event), and
// taken by the device.
#pragma once

#include <atomic>

#include "platform/screen/console_device.h"

namespace skorv {

// The bits that wait to be taken, for ConsoleDevice::signals.
const std::atomic<unsigned>& pendingSignals();
// Sets bits (async-signal-safe: the bits are a lock-free atomic).
void raiseSignalBits(unsigned bits);
// True once for each Ctrl-C since the last call.
bool takeBreakSignal();
// True while a Ctrl-C has not been taken.
bool breakSignalPending();
// True once after a resize or a resume: the terminal must be repainted whole.
bool takeRepaintSignal();
bool repaintSignalPending();

}  // namespace skorv
