// The screen model's cells and the device a console is shown on and read from.
//
// The model is a fixed 80x25 screen of cells (code page 437 byte + text attribute). A device shows
// it (a terminal, plain standard output, nothing at all in tests) and delivers keys as DOS key
// bytes. A device is a small struct of function pointers; a null pointer means "does nothing".
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

namespace skorv {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A rectangle of screen cells, 0-based, both corners included.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

struct Screen {
  static constexpr int kWidth = 80;
  static constexpr int kHeight = 25;

  // The last run of glyphs written: its place, attribute and bytes. While no cell has changed
  // since, the cells there show exactly these bytes.
  struct GlyphRun {
    int x = 0;
    int y = 0;
    uint8_t attribute = 0;
    uint8_t length = 0;  // 0: none
    std::array<char, kWidth> bytes{};
    // Counts every new run and every forgotten one: while it stays the same, so does the run,
    // and the cells still show it.
    uint64_t serial = 0;

    // After a cell changed: the cells may no longer show the run.
    void forget() {
      length = 0;
      ++serial;
    }
  };

  // Changed only by the screen model's operations (common/screen_model.h), which keep lastRun.
  std::array<Cell, kWidth * kHeight> cells{};
  Rect window{0, 0, kWidth - 1, kHeight - 1};
  int cursorX = 0;  // 0-based screen column
  int cursorY = 0;  // 0-based screen row
  uint8_t attribute = 7;
  uint8_t startupAttribute = 7;
  // Damage since the device last showed the model: rows whose cells changed.
  std::array<bool, kHeight> rowDirty{};
  bool anyDirty = false;
  // So that a line rewritten unchanged at the same place for every record is known unchanged
  // without comparing its cells.
  GlyphRun lastRun;

  Cell& at(int x, int y) { return cells[static_cast<size_t>(y * kWidth + x)]; }
  const Cell& at(int x, int y) const { return cells[static_cast<size_t>(y * kWidth + x)]; }
};

// What a device last showed of the model, as far as it knows.
struct DeviceShows {
  bool valid = false;  // false: unknown, and the next present looks at every cell
  int cursorX = -1;    // the device's cursor in model cells; -1: unknown
  int cursorY = -1;
};

// True when a device that last showed `shown` already shows `screen`: no cell has changed since
// and the cursor is where the device has it.
inline bool showsScreen(const DeviceShows& shown, const Screen& screen) {
  return shown.valid && !screen.anyDirty && screen.cursorX == shown.cursorX &&
         screen.cursorY == shown.cursorY;
}

// The bits of ConsoleDevice::signals.
inline constexpr unsigned kBreakSignal = 1;    // a Ctrl-Break waits to be taken
inline constexpr unsigned kRepaintSignal = 2;  // the device must show the whole model again

struct ConsoleDevice {
  void* context = nullptr;
  // Shows the model (changed rows and the cursor). Unless `now`, at most at the frame rate; a call
  // when no frame is due costs next to nothing. Clears the model's damage when it has shown it.
  void (*present)(void* context, Screen& screen, bool now) = nullptr;
  // Every byte that writeText puts on the screen, in order, for a device that shows a stream of
  // text instead of the model (no terminal: plain lines on standard output).
  void (*stream)(void* context, std::string_view bytes) = nullptr;
  // Waits for the next key byte: the character, or 0 and then the PC scan code for a key without
  // one. Returns -1 when no more input can come (end of standard input without a terminal) or a
  // Ctrl-Break ended the wait; the console acts on -1 as on a Ctrl-Break.
  int (*readKey)(void* context) = nullptr;
  // Drops every key typed but not yet read.
  void (*discardKeys)(void* context) = nullptr;
  // True once for each Ctrl-Break (Ctrl-C) that has arrived since the last call.
  bool (*takeBreak)(void* context) = nullptr;
  void (*sleep)(void* context, int milliseconds) = nullptr;
  void (*beep)(void* context) = nullptr;

  // Given by a device that can tell without a call that takeBreak and present have nothing to do,
  // so that a line rewritten for every record costs a few loads. `signals` holds the signal bits
  // that wait for the device: while it reads 0, takeBreak is not asked. `shown` is what the device
  // last showed: while it shows the model and `signals` reads 0, a present that is not `now` is
  // not made. Both are kept by the device and live as long as it.
  const std::atomic<unsigned>* signals = nullptr;
  const DeviceShows* shown = nullptr;
};

}  // namespace skorv
