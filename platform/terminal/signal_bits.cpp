#include "platform/terminal/signal_bits.h"

namespace skorv {
namespace {

std::atomic<unsigned> pending{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "the bits are set in signal handlers");

}  // namespace

const std::atomic<unsigned>& pendingSignals() {
  return pending;
}
void raiseSignalBits(unsigned bits) {
  pending.fetch_or(bits);
}
bool takeBreakSignal() {
  // The plain load keeps the common case (no Ctrl-C) free of a locked instruction.
  return (pending.load(std::memory_order_relaxed) & kBreakSignal) != 0 &&
         (pending.fetch_and(~kBreakSignal) & kBreakSignal) != 0;
}
bool breakSignalPending() {
  return (pending.load() & kBreakSignal) != 0;
}
bool takeRepaintSignal() {
  return (pending.fetch_and(~kRepaintSignal) & kRepaintSignal) != 0;
}
bool repaintSignalPending() {
  return (pending.load() & kRepaintSignal) != 0;
}

}  // namespace skorv
