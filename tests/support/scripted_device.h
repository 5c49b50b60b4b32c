// An in-memory console device for tests: keys come from a script, everything the console does to
// the device is recorded.
//
//   ScriptedDevice dev;
//   dev.type("abc\r");                  // key bytes, delivered in order
//   dev.keys.push_back(ScriptedDevice::kCtrlBreak);  // a Ctrl-Break arriving at that point
//   Console console = makeConsole(dev.device());
//
// readKey delivers the queued bytes, then -1 (no more input). takeBreak is true once when
// `breakPending` is set, or when the next queued entry is kCtrlBreak (which it takes). A kCtrlBreak
// reached by readKey instead (a break while waiting for a key) is skipped and left pending for the
// next takeBreak. present counts the calls and, like a terminal, clears the model's damage, adding
// the number of damaged rows it was shown to `damagedRowsShown`. With `reportsShown`, the device
// also gives the console its signal bits and what it shows, as a terminal does: `signals` must
// then carry kBreakSignal while a break is pending (sendBreak does both), and present records the
// model's cursor in `shows`. The console keeps a pointer to the ScriptedDevice: keep it alive and
// in place while the console is used.
#pragma once

#include <atomic>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen/console_device.h"

namespace skorv {

struct ScriptedDevice {
  static constexpr int kCtrlBreak = -2;

  std::deque<int> keys;       // key bytes still to deliver, with kCtrlBreak entries
  bool breakPending = false;  // a Ctrl-Break not yet taken
  std::string streamed;       // every byte the console streamed, in order
  std::vector<int> sleeps;    // the milliseconds of every sleep, in order
  int presents = 0;           // present calls
  int presentsNow = 0;        // of those, the ones asked to show the model now
  int damagedRowsShown = 0;   // damaged rows over all present calls
  int beeps = 0;
  int discards = 0;  // discardKeys calls
  bool reportsShown = false;
  std::atomic<unsigned> signals{0};
  DeviceShows shows;

  // A Ctrl-Break arriving now, with its signal bit.
  void sendBreak() {
    breakPending = true;
    signals |= kBreakSignal;
  }

  void type(std::string_view bytes) {
    for (char c : bytes) keys.push_back(static_cast<unsigned char>(c));
  }

  ConsoleDevice device() {
    ConsoleDevice d;
    d.context = this;
    d.present = [](void* c, Screen& screen, bool now) {
      ScriptedDevice& self = of(c);
      ++self.presents;
      if (now) ++self.presentsNow;
      for (bool dirty : screen.rowDirty) self.damagedRowsShown += dirty ? 1 : 0;
      markShown(screen);
      self.shows = DeviceShows{true, screen.cursorX, screen.cursorY};
      self.signals &= ~kRepaintSignal;
    };
    d.stream = [](void* c, std::string_view bytes) { of(c).streamed += bytes; };
    d.readKey = [](void* c) {
      ScriptedDevice& self = of(c);
      while (!self.keys.empty()) {
        const int key = self.keys.front();
        self.keys.pop_front();
        if (key != kCtrlBreak) return key;
        self.breakPending = true;
      }
      return -1;
    };
    d.discardKeys = [](void* c) {
      ++of(c).discards;
      of(c).keys.clear();
    };
    d.takeBreak = [](void* c) {
      ScriptedDevice& self = of(c);
      if (!self.breakPending && !self.keys.empty() && self.keys.front() == kCtrlBreak) {
        self.keys.pop_front();
        self.breakPending = true;
      }
      const bool taken = self.breakPending;
      self.breakPending = false;
      self.signals &= ~kBreakSignal;
      return taken;
    };
    d.sleep = [](void* c, int milliseconds) { of(c).sleeps.push_back(milliseconds); };
    d.beep = [](void* c) { ++of(c).beeps; };
    if (reportsShown) {
      d.signals = &signals;
      d.shown = &shows;
    }
    return d;
  }

  static ScriptedDevice& of(void* context) { return *static_cast<ScriptedDevice*>(context); }
};

}  // namespace skorv
