#include <cstdint>

#include "platform/terminal/plain_device.h"
#include "platform/terminal/screen_renderer.h"
#include "platform/terminal/signal_bits.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_system.h"

namespace skorv {
namespace {

constexpr int64_t kFrameMilliseconds = 16;  // about 60 frames a second

void flushFrame(Terminal& t) {
  TerminalFrame& frame = system::frameOf(t);
  if (frame.output.empty()) return;
  system::send(t, frame.output);
  frame.output.clear();
}

// Renders `screen` and sends the frame; after a resize or a resume, the whole of it.
void sendFrame(Terminal& t, Screen& screen) {
  TerminalFrame& frame = system::frameOf(t);
  if (takeRepaintSignal()) {
    frame.size = system::measure(t);
    frame.shown.valid = false;
  }
  renderScreen(frame.shown, screen, frame.size.columns, frame.size.rows, frame.output);
  flushFrame(t);
}

// Sends a frame when `now` or when the last one is a frame's time old.
void terminalPresent(void* context, Screen& screen, bool now) {
  auto& t = *static_cast<Terminal*>(context);
  TerminalFrame& frame = system::frameOf(t);
  const int64_t time = system::nowMilliseconds();
  if (!now && time - frame.lastFrameMilliseconds < kFrameMilliseconds) return;
  frame.lastFrameMilliseconds = time;
  system::takeEvents(t);
  sendFrame(t, screen);
}

int terminalReadKey(void* context) {
  return system::readKey(*static_cast<Terminal*>(context));
}

void terminalDiscardKeys(void* context) {
  system::discardKeys(*static_cast<Terminal*>(context));
}

bool terminalTakeBreak(void*) {
  return takeBreakSignal();
}

void terminalSleep(void* context, int milliseconds) {
  system::sleep(*static_cast<Terminal*>(context), milliseconds);
}

void terminalBeep(void* context) {
  system::beep(*static_cast<Terminal*>(context));
}

}  // namespace

void repaintLastFrame(Terminal& t) {
  TerminalFrame& frame = system::frameOf(t);
  Screen screen =
      screenShowing(frame.shown.cells, frame.shown.modelCursorX, frame.shown.modelCursorY);
  frame.shown.valid = false;
  sendFrame(t, screen);
}

ConsoleDevice openConsoleDevice() {
  Terminal* t = system::openTerminal();
  if (t == nullptr) return openPlainDevice();
  system::frameOf(*t).size = system::measure(*t);
  ConsoleDevice device;
  device.context = t;
  device.present = terminalPresent;
  device.readKey = terminalReadKey;
  device.discardKeys = terminalDiscardKeys;
  device.takeBreak = terminalTakeBreak;
  device.sleep = terminalSleep;
  device.beep = terminalBeep;
  device.signals = &pendingSignals();
  device.shown = &system::frameOf(*t).shown;
  return device;
}

void closeConsoleDevice(ConsoleDevice& device) {
  if (Terminal* t = terminalOf(device)) {
    TerminalFrame& frame = system::frameOf(*t);
    appendLeavingSequence(frame.shown, frame.output);
    flushFrame(*t);
    system::closeTerminal(t);
    device = ConsoleDevice{};
  } else {
    closePlainDevice(device);
  }
}

Terminal* terminalOf(const ConsoleDevice& device) {
  return device.present == terminalPresent ? static_cast<Terminal*>(device.context) : nullptr;
}

TerminalSize terminalSize(Terminal& terminal) {
  return system::measure(terminal);
}

void writeTerminal(Terminal& terminal, std::string_view bytes) {
  flushFrame(terminal);
  system::send(terminal, bytes);
  // What was written may have moved the cursor and changed the attribute.
  ShownFrame& shown = system::frameOf(terminal).shown;
  shown.cursorX = -1;
  shown.cursorY = -1;
  shown.attribute = -1;
}

bool queryTerminal(Terminal& terminal, std::string_view query, std::string& reply,
                   bool (*isComplete)(std::string_view reply), int timeoutMilliseconds) {
  flushFrame(terminal);
  return system::query(terminal, query, reply, isComplete, timeoutMilliseconds);
}

void invalidateTerminal(Terminal& terminal) {
  system::frameOf(terminal).shown.valid = false;
}

}  // namespace skorv
