#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_cells.h"
#include "platform/terminal/terminal_system.h"
#include "platform/terminal/windows/console_keys.h"
#include "platform/terminal/windows/console_signals.h"

namespace skorv {

// The Windows console, whatever standard input and output are redirected to (CONIN$ and
// CONOUT$). The renderer's frames and the pictures are the bytes a terminal takes; they are
// applied to a grid of the console window's cells, and the cells that changed are written into
// the console's buffer at the window's place.
struct Terminal {
  SavedConsole saved;  // the modes found at open, restored at close
  TerminalFrame frame;
  COORD window{};  // the buffer cell at the window's upper-left corner
  TerminalCells grid;
  bool cursorVisible = true;  // as the console shows it
  std::deque<uint8_t> keys;   // decoded DOS key bytes, not yet read
};

namespace {

constexpr std::string_view kBell = "\a";
constexpr DWORD kInputMode = ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT;

// Writes the grid's changed cells into the console, as one rectangle that holds them all (wine's
// console draws a frame written row by row in wrong colours), and puts its cursor where the grid
// has it.
void showChanges(Terminal& t) {
  const std::vector<RowChange> changes = takeChanges(t.grid);
  RowChange columns{t.grid.columns, -1};
  int top = t.grid.rows;
  int bottom = -1;
  for (int y = 0; y < t.grid.rows; ++y) {
    const RowChange change = changes[static_cast<size_t>(y)];
    if (change.first > change.last) continue;
    columns = {std::min(columns.first, change.first), std::max(columns.last, change.last)};
    top = std::min(top, y);
    bottom = y;
  }
  if (bottom >= 0) {
    const int width = columns.last - columns.first + 1;
    std::vector<CHAR_INFO> cells;
    cells.reserve(static_cast<size_t>(width * (bottom - top + 1)));
    for (int y = top; y <= bottom; ++y) {
      for (int x = columns.first; x <= columns.last; ++x) {
        const TerminalCell& cell = t.grid.cells[static_cast<size_t>(y * t.grid.columns + x)];
        CHAR_INFO info{};
        info.Char.UnicodeChar = static_cast<wchar_t>(cell.glyph);
        info.Attributes = cell.colours;
        cells.push_back(info);
      }
    }
    SMALL_RECT region{
        static_cast<SHORT>(t.window.X + columns.first), static_cast<SHORT>(t.window.Y + top),
        static_cast<SHORT>(t.window.X + columns.last), static_cast<SHORT>(t.window.Y + bottom)};
    WriteConsoleOutputW(t.saved.output, cells.data(),
                        COORD{static_cast<SHORT>(width), static_cast<SHORT>(bottom - top + 1)},
                        COORD{0, 0}, &region);
  }
  const int x = std::min(t.grid.cursorX, t.grid.columns - 1);
  SetConsoleCursorPosition(t.saved.output, COORD{static_cast<SHORT>(t.window.X + x),
                                                 static_cast<SHORT>(t.window.Y + t.grid.cursorY)});
  if (t.grid.cursorVisible != t.cursorVisible) {
    CONSOLE_CURSOR_INFO cursor = t.saved.cursor;
    cursor.bVisible = t.grid.cursorVisible;
    SetConsoleCursorInfo(t.saved.output, &cursor);
    t.cursorVisible = t.grid.cursorVisible;
  }
}

// Takes every event the console holds without waiting: keys into the queue, a new window size
// as a repaint. False when the console has gone away.
bool readEvents(Terminal& t) {
  DWORD count = 0;
  if (!GetNumberOfConsoleInputEvents(t.saved.input, &count)) return false;
  std::vector<uint8_t> keys;
  while (count > 0) {
    INPUT_RECORD records[64];
    DWORD read = 0;
    if (!ReadConsoleInputW(t.saved.input, records, std::min<DWORD>(count, 64), &read)) return false;
    for (DWORD i = 0; i < read; ++i) {
      if (records[i].EventType == KEY_EVENT) appendDosKey(records[i].Event.KeyEvent, keys);
      if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) raiseSignalBits(kRepaintSignal);
    }
    count -= read;
    if (read == 0) break;
  }
  t.keys.insert(t.keys.end(), keys.begin(), keys.end());
  return true;
}

// Waits until the console has input, a Ctrl-C arrives or `milliseconds` pass (INFINITE: no
// limit), then takes what it holds. False when the console has gone away.
bool waitForEvents(Terminal& t, DWORD milliseconds) {
  const HANDLE handles[] = {t.saved.input, wakeEvent()};
  const DWORD waited = WaitForMultipleObjects(2, handles, FALSE, milliseconds);
  if (waited == WAIT_FAILED) return false;
  if (!readEvents(t)) return false;
  if (repaintSignalPending()) repaintLastFrame(t);
  return true;
}

HANDLE openConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

namespace system {

Terminal* openTerminal() {
  SavedConsole saved;
  saved.input = openConsole(L"CONIN$");
  saved.output = openConsole(L"CONOUT$");
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (saved.input == INVALID_HANDLE_VALUE || saved.output == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(saved.input, &saved.inputMode) ||
      !GetConsoleScreenBufferInfo(saved.output, &info) ||
      !GetConsoleCursorInfo(saved.output, &saved.cursor)) {
    if (saved.input != INVALID_HANDLE_VALUE) CloseHandle(saved.input);
    if (saved.output != INVALID_HANDLE_VALUE) CloseHandle(saved.output);
    return nullptr;
  }
  saved.textAttributes = info.wAttributes;
  SetConsoleMode(saved.input, kInputMode);
  auto* t = new Terminal{};
  t->saved = saved;
  t->cursorVisible = saved.cursor.bVisible != FALSE;
  installBreakHandler(&t->saved);
  return t;
}

void closeTerminal(Terminal* t) {
  removeBreakHandler();
  restoreConsole(t->saved);
  CloseHandle(t->saved.input);
  CloseHandle(t->saved.output);
  delete t;
}

TerminalFrame& frameOf(Terminal& t) {
  return t.frame;
}

// The console window's size. A window of another size or at another place in the buffer starts
// a blank grid there.
TerminalSize measure(Terminal& t) {
  TerminalSize size;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(t.saved.output, &info)) return size;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (columns > 0 && rows > 0) size = TerminalSize{columns, rows, 0, 0};
  const COORD window{info.srWindow.Left, info.srWindow.Top};
  if (size.columns != t.grid.columns || size.rows != t.grid.rows || window.X != t.window.X ||
      window.Y != t.window.Y) {
    t.window = window;
    resetCells(t.grid, size.columns, size.rows);
  }
  return size;
}

// The bytes are applied to the grid, and what they changed is written into the console.
void send(Terminal& t, std::string_view bytes) {
  interpretBytes(t.grid, bytes);
  showChanges(t);
}

// A resize is an input event: it is taken at each frame too, so a long run without a wait sees
// it.
void takeEvents(Terminal& t) {
  readEvents(t);
}

int64_t nowMilliseconds() {
  return static_cast<int64_t>(GetTickCount64());
}

// The next key byte; -1 when a Ctrl-C ended the wait (the console then acts on the break at once)
// or the console has gone away.
int readKey(Terminal& t) {
  for (;;) {
    if (breakSignalPending()) return -1;
    if (!t.keys.empty()) {
      const uint8_t key = t.keys.front();
      t.keys.pop_front();
      return key;
    }
    if (!waitForEvents(t, INFINITE)) return -1;
  }
}

void discardKeys(Terminal& t) {
  readEvents(t);
  t.keys.clear();
}

void sleep(Terminal& t, int milliseconds) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
  for (ULONGLONG now = GetTickCount64(); now < deadline; now = GetTickCount64()) {
    if (!waitForEvents(t, static_cast<DWORD>(deadline - now))) {
      Sleep(static_cast<DWORD>(deadline - now));
      return;
    }
  }
}

void beep(Terminal& t) {
  writeBytes(t.saved.output, kBell);
}

// The Windows console is not asked what it can show: no pixel encoder is built for Windows, and
// the picture is drawn in symbols whatever the answer.
bool query(Terminal&, std::string_view, std::string& reply, bool (*)(std::string_view), int) {
  reply.clear();
  return false;
}

}  // namespace system
}  // namespace skorv
