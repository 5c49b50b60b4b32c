#include "ratio/run_driver.h"

#include <algorithm>
#include <string>
#include <utility>

#include "common/board_checks.h"
#include "platform/screen/text_colours.h"
#include "ratio/user_file_replacement.h"
#include "title/title_screen.h"

namespace skorv {
namespace {

// Reads the first configuration record. A missing or read-only file, or one that is not a
// regular file, means setup never ran; any other failure to open it (too many open files, a disk
// error) is the failed-operation stop, not a reason to set up again.
Outcome loadConfiguration(RunContext& run) {
  dos::File file;
  if (dos::Error e = dos::openExisting(file, kConfigFileName); e != dos::kOk) {
    if (!dos::countsAsMissing(e)) return failedOperation(run.console, e, "open", kConfigFileName);
    writeLine(run.console, "Please run INSTALL first");
    return Outcome::exit(1);
  }
  run.guardedFiles.push_back(file.identity);
  if (dos::Error e = readConfig(file, run.config); e != dos::kOk) {
    return failedOperation(run.console, e, "read", kConfigFileName);
  }
  if (dos::Error e = dos::close(file); e != dos::kOk) {
    return failedOperation(run.console, e, "close", kConfigFileName);
  }
  run.rewriteActive = isTrue(run.config.autoDowngrade) || isTrue(run.config.autoUpgrade);
  return Outcome::proceed();
}

Outcome openUserFile(RunContext& run) {
  if (dos::openExisting(run.userFile, kUserFileName) != dos::kOk) {
    setForeground(run.console, kLightRed + kBlink);
    writeLine(run.console, "      Unable to locate USER.CTL file ");
    setForeground(run.console, kLightGrey);
    writeLine(run.console, " please make sure that you are in the GT main directory");
    return Outcome::exit(1);
  }
  // Replacing a link would leave the file it points to as it was.
  if (run.rewriteActive && run.userFile.throughLink) {
    return refuseLinkedFile(run.console, kUserFileName);
  }
  run.guardedFiles.push_back(run.userFile.identity);
  if (dos::FileIdentity backup; dos::identityOf(kBackupUserFileName, backup) == dos::kOk) {
    run.guardedFiles.push_back(backup);
  }
  return Outcome::proceed();
}

// Every name the run will open, create, erase or rename must mean one entry.
Outcome refuseAmbiguousRunNames(RunContext& run) {
  std::vector<std::string_view> names = {kUserFileName, kViolationReportName,
                                         kReinstatementReportName, kTemporaryViolationReportName,
                                         kTemporaryReinstatementReportName};
  if (isTrue(run.config.createBulletin)) {
    names.insert(names.end(), {kPlainBulletinName, kColourBulletinName, kTemporaryPlainBulletinName,
                               kTemporaryColourBulletinName});
  }
  if (run.rewriteActive) names.insert(names.end(), {kTemporaryUserFileName, kBackupUserFileName});
  return refuseAmbiguousNames(run.console, names);
}

}  // namespace

Outcome openRunFiles(RunContext& run) {
  if (Outcome o = lockBoard(run.console, run.boardLock); o.stops()) return o;
  if (Outcome o = refuseAmbiguousNames(run.console, {kConfigFileName}); o.stops()) return o;
  if (Outcome o = loadConfiguration(run); o.stops()) return o;
  if (Outcome o = refuseAmbiguousRunNames(run); o.stops()) return o;
  if (Outcome o = openUserFile(run); o.stops()) return o;
  if (isTrue(run.config.createBulletin)) {
    if (Outcome o = openBulletins(run.console, run.bulletins, run.guardedFiles); o.stops()) {
      return o;
    }
  }
  if (run.rewriteActive) {
    if (Outcome o =
            createTemporaryUserFile(run.console, run.temporaryUserFile, run.userFile.identity);
        o.stops()) {
      return o;
    }
    // A node's writes through a shared mapping change the file's times only when they dirty a
    // clean page: USER.CTL is put on the disk first, so that every later write, by any means,
    // shows in the change check before the swap.
    if (dos::Error e = dos::sync(run.userFile); e != dos::kOk) {
      return failedOperation(run.console, e, "sync", kUserFileName);
    }
    // Removing a leftover that was a hard link to USER.CTL changed its link count, and so its
    // change time: the run's view of USER.CTL starts here, before a record is read.
    if (dos::Error e = dos::refreshIdentity(run.userFile); e != dos::kOk) {
      return failedOperation(run.console, e, "open", kUserFileName);
    }
    // The new user file is as long as the old one.
    dos::reserveSpace(run.temporaryUserFile.file, run.userFile.size);
  }
  return openReports(run.console, run.reports, run.config, run.guardedFiles);
}

namespace {

Outcome startUp(RunContext& run) {
  clearWindow(run.console);
  if (Outcome o = openRunFiles(run); o.stops()) return o;
  if (Outcome o = showTitleScreen(run.console, run.graphics); o.stops()) return o;
  setForeground(run.console, kLightRed + kBlink);
  writeLine(run.console, "WORKING............");
  setForeground(run.console, kWhite + kBlink);
  return breakOutcome(run.console);
}

// A held user found within the limit: the reinstatement entry, and the raise when automatic.
// Kept out of the record's path, which it would otherwise burden with saving registers.
[[gnu::noinline]] Outcome reinstate(RunContext& run) {
  const RatioText text(run.verdict.ratioValue);
  if (Outcome o = writeReinstatementEntry(run.console, run.reports, run.user,
                                          {run.verdict.ratioValue, text.view()});
      o.stops()) {
    return o;
  }
  ++run.counts.back;
  if (isTrue(run.config.autoUpgrade)) {
    ++run.counts.reinstated;
    raiseToReinstateLevel(run.user, run.config);
    return writeUpgradeNote(run.console, run.reports);
  }
  return Outcome::proceed();
}

// The decisions for a record with a level: a held user may be reinstated (and raised), anyone
// not skipped goes through the allowance gate and the ratio test.
Outcome evaluateRecord(RunContext& run) {
  classify(run.user, run.config, run.verdict);
  if (run.verdict.reinstate) {
    if (Outcome o = reinstate(run); o.stops()) return o;
  }
  if (!run.verdict.skipRecord) testAllowanceAndRatio(run.user, run.config, run.verdict);
  return Outcome::proceed();
}

}  // namespace

// One record: a record with a nonzero status byte takes no part in evaluation, reports or the
// bulletin but is still copied to the new user file; a record without a level is not evaluated.
// The bulletin line comes before the lowering, so a violator lowered now is listed from the
// next run on.
Outcome processRecord(RunContext& run) {
  run.verdict = RecordVerdict{};
  if (dos::Error e = readUser(run.userFile, run.user); e != dos::kOk) {
    return failedOperation(run.console, e, "read", kUserFileName);
  }
  ++run.counts.read;
  if (run.user.statusByte == 0) {
    if (run.user.accessLevel != 0) {
      if (Outcome o = evaluateRecord(run); o.stops()) return o;
    }
    if (run.verdict.violation) {
      ++run.counts.violators;
      if (run.rewriteActive) ++run.counts.lowered;
      const RatioText text(run.verdict.ratioValue);
      if (Outcome o = writeViolationEntry(run.console, run.reports, run.user,
                                          {run.verdict.ratioValue, text.view()});
          o.stops()) {
        return o;
      }
    }
    if (isTrue(run.config.createBulletin)) {
      if (Outcome o = writeBulletinLine(run.console, run.bulletins, run.user, run.config);
          o.stops()) {
        return o;
      }
    }
  }
  if (run.rewriteActive) {
    lowerViolator(run.user, run.config, run.verdict);
    return writeRecord(run.console, run.temporaryUserFile, run.user);
  }
  return Outcome::proceed();
}

namespace {

Outcome recordLoop(RunContext& run) {
  do {
    if (Outcome o = processRecord(run); o.stops()) return o;
  } while (!endOfUsers(run.userFile));
  return Outcome::proceed();
}

// The run's new reports and bulletins, in the order they are put in place.
std::vector<dos::Replacement*> newOutputs(RunContext& run) {
  std::vector<dos::Replacement*> outputs = {&run.reports.violations, &run.reports.reinstatements};
  if (isTrue(run.config.createBulletin)) {
    outputs.insert(outputs.end(), {&run.bulletins.plain, &run.bulletins.colour});
  }
  return outputs;
}

// The new reports and bulletins take the place of last night's, then every directory a name
// changed in is put on the disk.
Outcome putOutputsInPlace(RunContext& run) {
  const std::vector<dos::Replacement*> outputs = newOutputs(run);
  for (dos::Replacement* output : outputs) {
    if (Outcome o = stopOnError(run.console, dos::putInPlace(*output), "rename", output->file);
        o.stops()) {
      return o;
    }
  }
  std::vector<std::string> directories = {"."};
  for (const dos::Replacement* output : outputs) {
    if (std::find(directories.begin(), directories.end(), output->directory) == directories.end()) {
      directories.push_back(output->directory);
    }
  }
  for (const std::string& directory : directories) {
    if (Outcome o = stopOnError(run.console, dos::syncDirectory(directory), "sync", "directory");
        o.stops()) {
      return o;
    }
  }
  return Outcome::proceed();
}

// Every new file is written and on the disk before any name changes. The user file is swapped
// first: the swap has the checks that may refuse it (a USER.CTL changed meanwhile, a USER.OLX that
// cannot go), and a run refused there leaves last night's reports and bulletins. Then the new
// reports and bulletins take their places.
Outcome shutDown(RunContext& run) {
  if (isTrue(run.config.createBulletin)) {
    if (Outcome o = closeBulletins(run.console, run.bulletins); o.stops()) return o;
  }
  if (dos::Error e = dos::close(run.userFile); e != dos::kOk) {
    return failedOperation(run.console, e, "close", kUserFileName);
  }
  if (run.rewriteActive) {
    if (Outcome o = closeTemporaryUserFile(run.console, run.temporaryUserFile); o.stops()) {
      return o;
    }
  }
  if (Outcome o = closeReports(run.console, run.reports); o.stops()) return o;
  if (run.rewriteActive) {
    if (Outcome o = replaceUserFile(run.console, run.temporaryUserFile, run.userFile); o.stops()) {
      return o;
    }
  }
  if (Outcome o = putOutputsInPlace(run); o.stops()) return o;
  restoreNormalAttribute(run.console);
  clearWindow(run.console);
  writeLine(run.console, "SKORV NOW COMPLETE");
  if (Outcome o = breakOutcome(run.console); o.stops()) return o;
  return Outcome::exit(0);
}

// After a stop: the new files not yet in place are dropped, unless the user file was swapped
// already, when they are the record of what this run changed and stay for the operator.
void dropUnplacedFiles(RunContext& run) {
  if (run.temporaryUserFile.swapBegun) return;
  discardTemporaryUserFile(run.temporaryUserFile);
  for (dos::Replacement* output : newOutputs(run)) dos::discardReplacement(*output);
}

}  // namespace

namespace {

// The run's line in the system log: what it read, found and changed, in plain words.
std::string completedLine(const RunContext& run) {
  const RunCounts& c = run.counts;
  std::string line = "complete: " + std::to_string(c.read) + " users read, " +
                     std::to_string(c.violators) + " over the ratio, " + std::to_string(c.lowered) +
                     " lowered, " + std::to_string(c.back) + " back within it, " +
                     std::to_string(c.reinstated) + " reinstated; ";
  line +=
      run.rewriteActive ? "USER.CTL replaced, the old one kept as USER.OLX" : "USER.CTL only read";
  return line;
}

int runNight(RunContext& run) {
  for (auto phase : {startUp, recordLoop, shutDown}) {
    if (Outcome o = phase(run); o.stops()) {
      dropUnplacedFiles(run);
      return o.exitCode;
    }
  }
  return 0;
}

}  // namespace

int runSkorv(Console& console, RunLog& log) {
  RunContext run(console);
  run.graphics = makeTitleGraphics(console);
  const int exitCode = runNight(run);
  if (exitCode == 0) log.line = completedLine(run);
  return exitCode;
}

int runSkorv(Console& console, gfx::Graphics graphics) {
  RunContext run(console);
  run.graphics = std::move(graphics);
  return runNight(run);
}

}  // namespace skorv
