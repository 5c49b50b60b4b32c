// The ratio run from start to exit: load the configuration, open the files, walk the user file
// once in file order, close or swap the files.
//
// runSkorv is the program's entry. RunContext, openRunFiles and processRecord are the run's
// pieces, declared here for bench/record_path_bench, which times the record loop without the
// title and the swap.
#pragma once

#include <vector>

#include "common/config_record.h"
#include "common/console.h"
#include "common/run_log.h"
#include "common/user_record.h"
#include "output/bulletins.h"
#include "output/reports.h"
#include "platform/dos/directory_lock.h"
#include "platform/dos/dos_file.h"
#include "platform/graphics/graphics.h"
#include "ratio/ratio_evaluation.h"
#include "ratio/user_file_replacement.h"

namespace skorv {

// What a run found and did, for its line in the system log.
struct RunCounts {
  uint64_t read = 0;        // records read
  uint64_t violators = 0;   // over the ratio
  uint64_t back = 0;        // held and back within the ratio
  uint64_t lowered = 0;     // violators lowered in the new user file
  uint64_t reinstated = 0;  // held users raised in the new user file
};

// What the run owns from start-up to exit.
struct RunContext {
  explicit RunContext(Console& c) : console(c) {}

  Console& console;
  dos::DirectoryLock boardLock;  // held from start-up to exit: one run at a time
  ConfigRecord config;
  dos::File userFile;
  UserRecord user;                      // the current record, reused from record to record
  RecordVerdict verdict;                // the current record's decision
  bool rewriteActive = false;           // either automatic mode is on: the user file is rewritten
  gfx::Graphics graphics;               // the graphics facility, not open until the title
  Bulletins bulletins;                  // open while createBulletin is on
  TemporaryUserFile temporaryUserFile;  // the new user file, open while rewriteActive
  Reports reports;
  // USER.CTL, USER.OLX and SKORV.CFG: no output file may be one of them under another name.
  std::vector<dos::FileIdentity> guardedFiles;
  RunCounts counts;
};

// Start-up's files: takes the board's lock, loads the configuration, opens the user file, the
// bulletins (when createBulletin), the temporary user file (when rewriteActive) and the reports,
// in that order. Before anything is created it stops when another run holds the board, when a
// name the run uses matches several entries, or when a user file to be replaced is a symbolic
// link. Returns the stop of the first that fails, its message written on the console.
Outcome openRunFiles(RunContext& run);

// One turn of the record loop: reads the next record, evaluates it and writes what it yields
// (report entries, bulletin line, and the record itself when rewriting). A failed read or write:
// the failed-operation stop.
Outcome processRecord(RunContext& run);

// Runs skorv in the current directory and returns the program's exit code; a run that succeeds
// gives `log` its line (what was read, found and changed).
int runSkorv(Console& console, RunLog& log);
// The same with the title's graphics facility given (one whose display a tool provides) and no
// log; runSkorv(console, log) gives it makeTitleGraphics(console).
int runSkorv(Console& console, gfx::Graphics graphics);

}  // namespace skorv
