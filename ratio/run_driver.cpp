#include "ratio/run_driver.h"

#include "title/title_screen.h"

namespace skorv {
namespace {

constexpr char kConfigName[] = "SKORV.CFG";
constexpr char kUserFileName[] = "USER.CTL";

// Reads the first configuration record. A missing or read-only file means setup never ran.
Outcome loadConfiguration(RunContext& run) {
  dos::File file;
  if (dos::openExisting(file, kConfigName) != dos::kOk) {
    writeLine(run.console, "Please run INSTALL first");
    return Outcome::exit(1);
  }
  if (dos::Error e = readConfig(file, run.config); e != dos::kOk) {
    return failedOperation(run.console, e, "read SKORV.CFG");
  }
  if (dos::Error e = dos::close(file); e != dos::kOk) {
    return failedOperation(run.console, e, "close SKORV.CFG");
  }
  run.rewriteActive = isTrue(run.config.autoDowngrade) || isTrue(run.config.autoUpgrade);
  return Outcome::proceed();
}

Outcome openUserFile(RunContext& run) {
  if (dos::openExisting(run.userFile, kUserFileName) != dos::kOk) {
    setForeground(run.console, 140);
    writeLine(run.console, "      Unable to locate USER.CTL file ");
    setForeground(run.console, 7);
    writeLine(run.console, " please make sure that you are in the GT main directory");
    return Outcome::exit(1);
  }
  return Outcome::proceed();
}

Outcome startUp(RunContext& run) {
  clearWindow(run.console);
  if (Outcome o = loadConfiguration(run); o.stops()) return o;
  if (Outcome o = openUserFile(run); o.stops()) return o;
  if (Outcome o = showTitleScreen(run.console, run.graphics); o.stops()) return o;
  setForeground(run.console, 140);
  writeLine(run.console, "WORKING............");
  setForeground(run.console, 143);
  return breakOutcome(run.console);
}

// One record: a record with a nonzero status byte takes no part in evaluation, and a record
// without a level is not evaluated.
Outcome processRecord(RunContext& run) {
  if (dos::Error e = readUser(run.userFile, run.user); e != dos::kOk) {
    return failedOperation(run.console, e, "read USER.CTL");
  }
  return Outcome::proceed();
}

Outcome recordLoop(RunContext& run) {
  do {
    if (Outcome o = processRecord(run); o.stops()) return o;
  } while (!endOfUsers(run.userFile));
  return Outcome::proceed();
}

Outcome shutDown(RunContext& run) {
  if (dos::Error e = dos::close(run.userFile); e != dos::kOk) {
    return failedOperation(run.console, e, "close USER.CTL");
  }
  restoreNormalAttribute(run.console);
  clearWindow(run.console);
  writeLine(run.console, "SKORV NOW COMPLETE");
  if (Outcome o = breakOutcome(run.console); o.stops()) return o;
  return Outcome::exit(0);
}

}  // namespace

int runSkorv(Console& console) {
  RunContext run{console, {}, {}, {}, false, makeTitleGraphics(console)};
  for (auto phase : {startUp, recordLoop, shutDown}) {
    if (Outcome o = phase(run); o.stops()) return o.exitCode;
  }
  return 0;
}

}  // namespace skorv
