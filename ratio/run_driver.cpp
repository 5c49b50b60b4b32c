#include "ratio/run_driver.h"

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/board_checks.h"
#include "common/command_line.h"
#include "common/config_record.h"
#include "common/user_record.h"
#include "output/bulletins.h"
#include "output/reports.h"
#include "platform/dos/directory_lock.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/failure_reasons.h"
#include "platform/dos/file_failure.h"
#include "platform/dos/file_replacement.h"
#include "platform/dos/file_system.h"
#include "platform/dos/replacement_commit.h"
#include "platform/screen/text_colours.h"
#include "ratio/ratio_evaluation.h"
#include "title/title_screen.h"

namespace skorv {

// What a run found and did, for its line in the system log.
struct RunCounts {
  uint64_t read = 0;        // records read
  uint64_t violators = 0;   // over the ratio
  uint64_t back = 0;        // held and back within the ratio
  uint64_t lowered = 0;     // violators lowered in the new user file
  uint64_t reinstated = 0;  // held users raised in the new user file
  uint64_t changed = 0;     // records whose level the new user file changes
};

// What the run owns from start-up to exit.
struct RunContext {
  explicit RunContext(Console& c) : console(c) {}

  Console& console;
  dos::DirectoryLock boardLock;  // held from start-up to exit: one run at a time
  ConfigRecord config;
  dos::File userFile;
  bool rewriteActive = false;  // either automatic mode is on: the user file is rewritten
  gfx::Graphics graphics;      // the graphics facility, not open until the title
  Bulletins bulletins;         // open while createBulletin is on
  // The new user file, open while rewriteActive: written as "$$USER!.CTL", or where the file
  // system allows without a name until it is complete. `oldKept` once USER.CTL is USER.OLX.
  dos::Replacement temporaryUserFile;
  RepeatedLine progress = recordProgressLine();
  Reports reports;
  // USER.CTL, USER.OLX and SKORV.CFG: no output file may be one of them under another name.
  std::vector<dos::FileIdentity> guardedFiles;
  RunCounts counts;
  // A preview's directory, where every new file goes; empty for the real run.
  std::string previewDirectory;
};

namespace {

constexpr int kExitUserFileChanged = 76;

// Reads the first configuration record. A missing or read-only file, or one that is not a
// regular file, means setup never ran; any other failure to open it (too many open files, a disk
// error) is the failed-operation stop, not a reason to set up again.
Outcome loadConfiguration(RunContext& run) {
  dos::File file;
  if (dos::Error e = dos::openExisting(file, kConfigFileName); e != dos::kOk) {
    if (!dos::countsAsMissing(e)) return failedOperation(run.console, e, "open", kConfigFileName);
    writeLine(run.console, "Please run INSTALL first");
    run.console.stopCause = std::string("Please run INSTALL first: SKORV.CFG: ") +
                            dos::openFailureReason(kConfigFileName, e);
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

// Why USER.CTL could not be opened, for the log: a run stopped between the two renames of its
// swap (no USER.CTL, USER.OLX the old file and $$USER!.CTL the complete new one, as long as it;
// the backup before it perhaps set aside as $$USER!.OLX) is named as such, with what finishes it.
std::string whyNoUserFile(dos::Error error) {
  dos::FileIdentity backup;
  dos::FileIdentity made;
  if (error == dos::kFileNotFound && dos::identityOf(kBackupUserFileName, backup) == dos::kOk &&
      dos::identityOf(kTemporaryUserFileName, made) == dos::kOk && backup.size == made.size &&
      made.size > 0) {
    dos::FileIdentity aside;
    const bool asideToo = dos::identityOf(kAsideBackupUserFileName, aside) == dos::kOk;
    return std::string(
               "USER.CTL is missing: a run was stopped between the renames of its swap, "
               "USER.OLX is the old user file and $$USER!.CTL the new one; mv -- "
               "'$$USER!.CTL' USER.CTL finishes it") +
           (asideToo ? " (mv USER.OLX USER.CTL and mv -- '$$USER!.OLX' USER.OLX undo it)"
                     : " (mv USER.OLX USER.CTL undoes it)");
  }
  return "USER.CTL: " + dos::openFailureReason(kUserFileName, error);
}

Outcome openUserFile(RunContext& run) {
  if (const dos::Error e = dos::openExisting(run.userFile, kUserFileName); e != dos::kOk) {
    setForeground(run.console, kLightRed + kBlink);
    writeLine(run.console, "      Unable to locate USER.CTL file ");
    setForeground(run.console, kLightGrey);
    writeLine(run.console, " please make sure that you are in the GT main directory");
    run.console.stopCause = "Unable to locate USER.CTL file: " + whyNoUserFile(e);
    return Outcome::exit(1);
  }
  // Replacing a link would leave the file it points to as it was.
  if (run.rewriteActive && run.userFile.throughLink) {
    return refuseLinkedFile(run.console, kUserFileName);
  }
  run.guardedFiles.push_back(run.userFile.identity);
  // The backup, and the one before it where a stopped run left it set aside.
  for (const char* backupName : {kBackupUserFileName, kAsideBackupUserFileName}) {
    if (dos::FileIdentity backup; dos::identityOf(backupName, backup) == dos::kOk) {
      run.guardedFiles.push_back(backup);
    }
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
  if (run.rewriteActive) {
    names.insert(names.end(),
                 {kTemporaryUserFileName, kBackupUserFileName, kAsideBackupUserFileName});
  }
  return refuseAmbiguousNames(run.console, names);
}

// The new user file ("$$USER!.CTL" made anew beside USER.CTL, with its owner, group and mode, a
// leftover removed first), and the line that says the rewriting mode is on. One that cannot be
// created: the "Unable to OPEN" line (it names USER.CTL all the same) and exit code 1; one that
// cannot keep USER.CTL's owner, and a leftover that another program has open (another run's),
// their own stops. A preview makes it in its directory.
Outcome openTemporaryUserFile(RunContext& run) {
  const dos::Error e =
      dos::beginReplacement(run.temporaryUserFile, kUserFileName, kTemporaryUserFileName,
                            {.guarded = {},
                             .openedAs = &run.userFile.identity,
                             .unnamedWhereAble = true,
                             .into = run.previewDirectory});
  if (e == dos::kOk) run.temporaryUserFile.file.name = kTemporaryUserFileName;
  if (e == dos::kOwnerNotKept) return refuseOwnerNotKept(run.console, run.temporaryUserFile);
  if (e == dos::kFileInUse) {
    return stopOn(run.console, dos::beginFailure(e, kUserFileName, kTemporaryUserFileName));
  }
  if (e != dos::kOk) {
    run.console.stopCause =
        "Unable to OPEN USER.CTL file: $$USER!.CTL cannot be made (" + dos::systemReason(e) + ")";
    setForeground(run.console, kLightRed + kBlink);
    writeLine(run.console, "      Unable to OPEN USER.CTL file ");
    setForeground(run.console, kLightGrey);
    if (Outcome o = breakOutcome(run.console); o.stops()) return o;
    return Outcome::exit(1);
  }
  writeLine(run.console, "AUTODOWNGRADE MODE ACTIVATED");
  return breakOutcome(run.console);
}

// Why a report could not be made, for the log: the present report itself (read-only, not this
// account's to write, ...), or, where that one is fine or absent, its new file beside it.
std::string whyNoReport(const dos::FileFailure& f) {
  const std::string made = dos::systemReason(f.error);
  dos::File present;
  const dos::Error e = dos::openExisting(present, f.file);
  if (e == dos::kOk) (void)dos::close(present);
  if (e == dos::kOk || e == dos::kFileNotFound) {
    return f.file + ": its new file cannot be made beside it (" + made + ")";
  }
  return f.file + ": " + dos::openFailureReason(f.file, f.error);
}

// The new reports and SKORV.RPT's heading. A report that cannot be made: its own line and exit
// code 1, as for the other files start-up cannot open (nothing has been run).
Outcome openReports(RunContext& run) {
  if (dos::FileFailure f = createReports(run.reports, run.guardedFiles, run.previewDirectory);
      f.failed()) {
    if (f.error == dos::kOwnerNotKept) {
      return refuseOwnerNotKept(run.console, f.file == kViolationReportName
                                                 ? run.reports.violations
                                                 : run.reports.reinstatements);
    }
    if (f.error == dos::kFileInUse) return stopOn(run.console, f);
    const std::string_view line = f.file == kViolationReportName
                                      ? "ERROR OPEN REPORT FILE PLEASE CK AVAILABLE DISK SPACE"
                                      : "ERROR OPEN REPORT FILE # 2 PLEASE CK AVAILABLE DISK SPACE";
    run.console.stopCause = std::string(line) + ": " + whyNoReport(f);
    writeLine(run.console, line);
    if (run.console.broken) return breakOutcome(run.console);
    return Outcome::exit(1);
  }
  return stopOn(run.console, writeReportHeading(run.reports, run.config));
}

// Start-up's files: takes the board's lock, loads the configuration, opens the user file, the
// bulletins (when createBulletin), the temporary user file (when rewriteActive) and the reports,
// in that order. Before anything is created it stops when another run holds the board, when a
// name the run uses matches several entries, or when a user file to be replaced is a symbolic
// link. Returns the stop of the first that fails, its message written on the console.
// A preview's directory must be a directory, and not the board's: the preview changes nothing in
// the board. Otherwise the line "The preview directory DIR is not a directory other than the
// board's: nothing was done" and exit 64, as for any argument the program cannot take.
Outcome checkPreviewDirectory(RunContext& run) {
  dos::EntryStatus preview;
  dos::EntryStatus board;
  if (dos::fileSystem().lookUp(run.previewDirectory, true, preview) == dos::kOk &&
      preview.kind == dos::EntryKind::kDirectory &&
      dos::fileSystem().lookUp(".", true, board) == dos::kOk &&
      !dos::sameFile(preview.identity, board.identity)) {
    return Outcome::proceed();
  }
  writeLine(run.console, "The preview directory " + run.previewDirectory +
                             " is not a directory other than the board's: nothing was done");
  if (Outcome o = breakOutcome(run.console); o.stops()) return o;
  return Outcome::exit(kExitUsage);
}

Outcome openRunFiles(RunContext& run) {
  const bool preview = !run.previewDirectory.empty();
  if (preview) {
    if (Outcome o = checkPreviewDirectory(run); o.stops()) return o;
  }
  if (Outcome o = lockBoard(run.console, run.boardLock,
                            preview ? dos::LockFileUse::kOnlyLook : dos::LockFileUse::kMake);
      o.stops()) {
    return o;
  }
  if (Outcome o = refuseAmbiguousNames(run.console, {kConfigFileName}); o.stops()) return o;
  if (Outcome o = loadConfiguration(run); o.stops()) return o;
  if (Outcome o = refuseAmbiguousRunNames(run); o.stops()) return o;
  if (Outcome o = openUserFile(run); o.stops()) return o;
  if (isTrue(run.config.createBulletin)) {
    const dos::FileFailure f = openBulletins(run.bulletins, run.guardedFiles, run.previewDirectory);
    if (f.error == dos::kOwnerNotKept) {
      return refuseOwnerNotKept(
          run.console, f.file == kPlainBulletinName ? run.bulletins.plain : run.bulletins.colour);
    }
    if (Outcome o = stopOn(run.console, f); o.stops()) return o;
  }
  if (run.rewriteActive) {
    if (Outcome o = openTemporaryUserFile(run); o.stops()) return o;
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
  return openReports(run);
}

Outcome startUp(RunContext& run) {
  clearWindow(run.console);
  if (Outcome o = openRunFiles(run); o.stops()) return o;
  if (Outcome o = showTitleScreen(run.console, run.graphics); o.stops()) return o;
  setForeground(run.console, kLightRed + kBlink);
  writeLine(run.console, "WORKING............");
  setForeground(run.console, kWhite + kBlink);
  return breakOutcome(run.console);
}

// A write of the record loop that failed: the failed-operation stop, kept off the path of the
// writes that succeed.
[[gnu::cold, gnu::noinline]] Outcome stopOnFailure(RunContext& run,
                                                   const dos::FileFailure& failure) {
  return stopOn(run.console, failure);
}

// What the record's verdict yields in the reports: a violator's entry, or a reinstated user's
// (with the upgrade note when raised). Kept out of the record's path, which most records pass
// without an entry.
[[gnu::noinline]] Outcome reportRecord(RunContext& run, StoredUser user, const Verdict& verdict) {
  if (verdict.standing == Standing::kViolator) {
    ++run.counts.violators;
    if (run.rewriteActive) ++run.counts.lowered;
    if (dos::FileFailure f = writeViolationEntry(run.reports, user, verdict.ratio); f.failed()) {
      return stopOnFailure(run, f);
    }
    return Outcome::proceed();
  }
  ++run.counts.back;
  if (dos::FileFailure f = writeReinstatementEntry(run.reports, user, verdict.ratio); f.failed()) {
    return stopOnFailure(run, f);
  }
  if (!verdict.raised) return Outcome::proceed();
  ++run.counts.reinstated;
  if (dos::FileFailure f = writeUpgradeNote(run.reports); f.failed()) return stopOnFailure(run, f);
  return Outcome::proceed();
}

[[gnu::noinline]] Outcome listInBulletins(RunContext& run, StoredUser user,
                                          const Verdict& verdict) {
  if (dos::FileFailure f = writeBulletinLine(run.bulletins, storedName(user), verdict.shownUploads,
                                             verdict.shownDownloads);
      f.failed()) {
    return stopOnFailure(run, f);
  }
  return Outcome::proceed();
}

// One record, in a straight line: read it, decide, report, list, write it to the new user file
// with the level the decision gives. Every step reads the record where the read buffer holds it,
// and the new user file gets its stored bytes with the level byte set.
Outcome processRecord(RunContext& run) {
  std::span<const uint8_t> read;
  if (dos::Error e = readStoredUser(run.userFile, read); e != dos::kOk) {
    return failedOperation(run.console, e, "read", kUserFileName);
  }
  const StoredUser user = read.first<kUserRecordSize>();
  ++run.counts.read;
  const RatioFields fields = ratioFieldsOf(user);
  const Verdict verdict = decide(fields, run.config);
  if (verdict.standing == Standing::kViolator || verdict.standing == Standing::kReinstated) {
    if (Outcome o = reportRecord(run, user, verdict); o.stops()) return o;
  }
  if (verdict.listed) {
    if (Outcome o = listInBulletins(run, user, verdict); o.stops()) return o;
  }
  if (!run.rewriteActive) return Outcome::proceed();
  run.progress.write(run.console);
  if (Outcome o = breakOutcome(run.console); o.stops()) return o;
  if (fields.accessLevel != verdict.level) ++run.counts.changed;
  dos::File& written = run.temporaryUserFile.file;
  if (dos::Error e = writeStoredUser(written, user, verdict.level); e != dos::kOk) {
    return stopOnFailure(run, dos::failureOf(e, "write", written));
  }
  return Outcome::proceed();
}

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

// The stop for a USER.CTL that a node changed during the run: nothing is renamed, the line says
// so, exit 76 (the new files are dropped at the stop).
Outcome refuseChangedUserFile(RunContext& run) {
  writeLine(run.console, "USER.CTL changed during the run: nothing was replaced");
  if (Outcome o = breakOutcome(run.console); o.stops()) return o;
  return Outcome::exit(kExitUserFileChanged);
}

// True when the run's new user file is to take the place of USER.CTL: a rewriting run that
// changed a level.
bool replacesUserFile(const RunContext& run) {
  return run.rewriteActive && run.counts.changed > 0;
}

// The night's commit (dos::commitReplacements): the new user file swapped for USER.CTL, which is
// kept as USER.OLX, then the new reports and bulletins in place of last night's. A preview's new
// user file is one more plain replacement, into its directory. A rewriting night that changed no
// level leaves USER.CTL, and so last night's backup USER.OLX, as they are: a second run on one
// night must not put a copy of USER.CTL in the place of the only backup; its new user file is
// dropped. Every rewriting night checks first that USER.CTL is as the run read it: the reports
// would describe a file that is no longer there.
Outcome commitNight(RunContext& run) {
  const bool preview = !run.previewDirectory.empty();
  std::vector<dos::Replacement*> others = newOutputs(run);
  if (preview && run.rewriteActive) others.insert(others.begin(), &run.temporaryUserFile);
  const bool swapping = !preview && replacesUserFile(run);
  const dos::CommitEnd end =
      dos::commitReplacements({.readName = kUserFileName,
                               .readAs = run.rewriteActive ? &run.userFile.identity : nullptr,
                               .keeping = swapping ? &run.temporaryUserFile : nullptr,
                               .backupName = kBackupUserFileName,
                               .asideName = kAsideBackupUserFileName,
                               .others = others});
  if (end.readChanged) return refuseChangedUserFile(run);
  if (!end.held.empty()) return refuseHeldFile(run.console, end.held);
  if (Outcome o = stopOn(run.console, end.failure); o.stops()) return o;
  if (run.rewriteActive && !swapping && !preview) dos::discardReplacement(run.temporaryUserFile);
  return Outcome::proceed();
}

// Every new file is written and on the disk before any name changes; then the night's commit.
Outcome shutDown(RunContext& run) {
  if (isTrue(run.config.createBulletin)) {
    if (Outcome o = stopOn(run.console, closeBulletins(run.bulletins)); o.stops()) return o;
  }
  if (dos::Error e = dos::close(run.userFile); e != dos::kOk) {
    return failedOperation(run.console, e, "close", kUserFileName);
  }
  if (run.rewriteActive) {
    if (Outcome o = stopOn(run.console, dos::finishWriting(run.temporaryUserFile)); o.stops()) {
      return o;
    }
  }
  if (Outcome o = stopOn(run.console, closeReports(run.reports)); o.stops()) return o;
  // Still the board's only run, from any view or machine: else nothing is renamed. (A preview
  // renames nothing of the board.)
  if (run.previewDirectory.empty()) {
    if (Outcome o = proveBoardLock(run.console, run.boardLock); o.stops()) return o;
  }
  if (Outcome o = commitNight(run); o.stops()) return o;
  restoreNormalAttribute(run.console);
  clearWindow(run.console);
  writeLine(run.console, "SKORV NOW COMPLETE");
  if (Outcome o = breakOutcome(run.console); o.stops()) return o;
  return Outcome::exit(0);
}

// After a stop: the new files not yet in place are dropped, unless the user file was swapped
// already, when they are the record of what this run changed and stay for the operator.
void dropUnplacedFiles(RunContext& run) {
  if (run.temporaryUserFile.oldKept) return;
  dos::discardReplacement(run.temporaryUserFile);
  for (dos::Replacement* output : newOutputs(run)) dos::discardReplacement(*output);
}

// The run's line in the system log: what it read, found and changed, in plain words.
std::string completedLine(const RunContext& run) {
  const RunCounts& c = run.counts;
  std::string line = "complete: " + std::to_string(c.read) + " users read, " +
                     std::to_string(c.violators) + " over the ratio, " + std::to_string(c.lowered) +
                     " lowered, " + std::to_string(c.back) + " back within it, " +
                     std::to_string(c.reinstated) + " reinstated; ";
  if (!run.previewDirectory.empty()) {
    line += run.rewriteActive ? "USER.CTL as it would become written" : "USER.CTL only read";
    line += " in the preview directory " + run.previewDirectory + ", nothing in the board changed";
  } else if (replacesUserFile(run)) {
    line += "USER.CTL replaced, the old one kept as USER.OLX";
  } else if (run.rewriteActive) {
    line += "no level changed: USER.CTL and USER.OLX kept as they were";
  } else {
    line += "USER.CTL only read";
  }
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

int runSkorv(Console& console, RunLog& log, std::string_view previewDirectory) {
  RunContext run(console);
  run.previewDirectory = std::string(previewDirectory);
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

RecordLoop::RecordLoop(Console& console) : run_(std::make_unique<RunContext>(console)) {
  opened_ = !openRunFiles(*run_).stops();
}

RecordLoop::~RecordLoop() {
  dropUnplacedFiles(*run_);
}

bool RecordLoop::walk() {
  if (!opened_) return false;
  RunContext& run = *run_;
  const bool walked = !recordLoop(run).stops();
  bool closed = dos::close(run.userFile) == dos::kOk;
  if (isTrue(run.config.createBulletin)) closed = !closeBulletins(run.bulletins).failed() && closed;
  if (run.rewriteActive) closed = dos::close(run.temporaryUserFile.file) == dos::kOk && closed;
  closed = !closeReports(run.reports).failed() && closed;
  return walked && closed;
}

}  // namespace skorv
