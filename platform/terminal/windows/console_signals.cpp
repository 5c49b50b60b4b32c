#include "platform/terminal/windows/console_signals.h"

#include <string_view>

#include "platform/terminal/abnormal_end.h"
#include "platform/terminal/process_system.h"

namespace skorv {
namespace {

// The console an abnormal end restores; null without one.
std::atomic<const SavedConsole*> handlerConsole{nullptr};
HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);

BOOL WINAPI onConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      raiseSignalBits(kBreakSignal);
      SetEvent(wake);
      return TRUE;
    default:
      // Closed, logged off or shut down: the console back as it was, then Windows' own end.
      if (const SavedConsole* console = handlerConsole.load()) restoreConsole(*console);
      return FALSE;
  }
}

}  // namespace

void writeBytes(HANDLE output, std::string_view bytes) {
  DWORD written = 0;
  while (!bytes.empty() &&
         WriteFile(output, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written > 0) {
    bytes.remove_prefix(written);
  }
}

void installBreakHandler(const SavedConsole* console) {
  handlerConsole.store(console);
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void removeBreakHandler() {
  SetConsoleCtrlHandler(onConsoleEvent, FALSE);
  handlerConsole.store(nullptr);
}

void restoreConsole(const SavedConsole& console) {
  SetConsoleMode(console.input, console.inputMode);
  SetConsoleTextAttribute(console.output, console.textAttributes);
  SetConsoleCursorInfo(console.output, &console.cursor);
}

HANDLE wakeEvent() {
  return wake;
}

void endAbnormally(std::string_view line, int exitCode) {
  const SavedConsole* console = handlerConsole.load();
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (console != nullptr) {
    restoreConsole(*console);
    output = console->output;
    // On the console the line starts on a line of its own, wherever the cursor was.
    writeBytes(output, "\r\n");
  }
  writeBytes(output, line);
  writeBytes(output, console != nullptr ? "\r\n" : "\n");
  recordAbnormalEnd(line, exitCode);
  ExitProcess(static_cast<UINT>(exitCode));
}

}  // namespace skorv
