// The ratio run from start to exit: load the configuration, open the files, walk the user file
// once in file order, put the new files in place.
//
// runSkorv is the program's entry; RecordLoop is the benchmark's.
#pragma once

#include <memory>
#include <string_view>

#include "common/console.h"
#include "common/repeated_line.h"
#include "common/run_log.h"
#include "platform/graphics/graphics.h"

namespace skorv {

struct RunContext;

// The line a rewriting run writes again for every record.
inline RepeatedLine recordProgressLine() {
  return {10, 3, "WRITING RECORD......"};
}

// The record loop alone, for bench/record_path_bench, which times it without the title and the
// swap: the run's files opened as start-up opens them, every record walked as a run walks it, and
// the new files dropped at the end, nothing put in place.
class RecordLoop {
 public:
  // Opens the files in the current directory; `console` shows what a run would show.
  explicit RecordLoop(Console& console);
  ~RecordLoop();
  RecordLoop(const RecordLoop&) = delete;
  RecordLoop& operator=(const RecordLoop&) = delete;

  // False when opening the files stopped.
  bool opened() const { return opened_; }
  // Walks every record and closes the files; false when any of it stopped.
  bool walk();

 private:
  std::unique_ptr<RunContext> run_;
  bool opened_ = false;
};

// Runs skorv in the current directory and returns the program's exit code; a run that succeeds
// gives `log` its line (what was read, found and changed). With a preview's directory, the night
// is run exactly as a run would make it, the same checks and stops, but every file it would write,
// USER.CTL as it would become included, goes into that directory, and nothing in the board is
// created, changed or removed.
int runSkorv(Console& console, RunLog& log, std::string_view previewDirectory = {});
// The same with the title's graphics facility given (one whose display a tool provides) and no
// log; runSkorv(console, log) gives it makeTitleGraphics(console).
int runSkorv(Console& console, gfx::Graphics graphics);

}  // namespace skorv
