#include "ratio/run_driver.h"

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
                                         kReinstatementReportName};
  if (isTrue(run.config.createBulletin)) {
    names.insert(names.end(), {kPlainBulletinName, kColourBulletinName});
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
  if (isTrue(run.config.autoUpgrade)) {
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
  if (run.user.statusByte == 0) {
    if (run.user.accessLevel != 0) {
      if (Outcome o = evaluateRecord(run); o.stops()) return o;
    }
    if (run.verdict.violation) {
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
    // The reports, the record of who is changed, are on the disk before anyone is.
    if (Outcome o = syncReports(run.console, run.reports); o.stops()) return o;
    if (Outcome o = replaceUserFile(run.console, run.temporaryUserFile, run.userFile); o.stops()) {
      return o;
    }
  }
  if (Outcome o = closeReports(run.console, run.reports); o.stops()) return o;
  restoreNormalAttribute(run.console);
  clearWindow(run.console);
  writeLine(run.console, "SKORV NOW COMPLETE");
  if (Outcome o = breakOutcome(run.console); o.stops()) return o;
  return Outcome::exit(0);
}

}  // namespace

int runSkorv(Console& console) {
  return runSkorv(console, makeTitleGraphics(console));
}

int runSkorv(Console& console, gfx::Graphics graphics) {
  RunContext run(console);
  run.graphics = std::move(graphics);
  for (auto phase : {startUp, recordLoop, shutDown}) {
    if (Outcome o = phase(run); o.stops()) {
      discardTemporaryUserFile(run.temporaryUserFile);
      return o.exitCode;
    }
  }
  return 0;
}

}  // namespace skorv
