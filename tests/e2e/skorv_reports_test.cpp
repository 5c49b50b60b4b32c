// skorv's two reports from whole runs in a terminal: SKORV.RPT and SKORVOFF.RPT compared byte for
// byte with what the test builds from the users' fields, and the runs that stop because a report
// cannot be created or written.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/skorv_run.h"
#include "tests/support/harness/board_dir.h"
#include "tests/support/harness/board_records.h"
#include "tests/support/harness/pty_session.h"
#include "tests/support/table_cases.h"

namespace e2e {
namespace {

// Expected opening of SKORV.RPT for a ratio kind of 'F' or 'f'. It is there even when no entry
// follows, as the run over a single deleted record shows.
const std::string kFileHeading =
    "            THE FOLLOWING IS A LIST OF FILE SKORVS\r\n" + std::string(58, '_') + "\r\n";
// The counterpart for a kilobyte ratio, asked for below with a lower-case 'b'.
const std::string kByteHeading =
    "            THE FOLLOWING IS A LIST OF BYTE SKORVS\r\n" + std::string(58, '_') + "\r\n";
// Stands in place of the ratio for a violator without uploads, since there is nothing to divide
// by.
const std::string kNoUploads = "   USER'S RATIO CANNOT BE COMPUTED WHEN THERE IS 0 UPLOADS";
// Expected when the whole-number quotient is 0, that is, when downloads are fewer than uploads: 2
// / 5 gives 0. The spelling is part of the bytes compared.
const std::string kNoDivision = "   USERS RATIO CANNOT BE COMPUTED WHEN THERE IS 0 DEVISION";
// Follows a reinstatement entry only when the run really raises the user. The entry already ends
// its own line, so the leading CR LF makes an empty line before the note.
const std::string kUpgradeNote = "\r\n   **** USER HAS BEEN AUTOMATICALLY UPGRADED ****\r\n\r\n";

// The caller passes the quotient as literal text, worked out by hand as downloads / uploads
// without the remainder, so the test does not repeat the program's arithmetic.
std::string ratioIs(const std::string& n) {
  return "   USER'S RATIO IS 1:" + n;
}

// A text field as the user file holds it: the text, then NULs to the field's width.
std::string padded(const std::string& text, size_t width) {
  // The text must not be longer than width: the subtraction is unsigned and would wrap to a huge
  // count, which std::string refuses by throwing.
  return text + std::string(width - text.size(), '\0');
}

// The five lines an entry shows of the user, from the fields the test wrote.
std::string userLines(const UserFields& u) {
  // The padding NULs are expected in the report too: "12-31-93" is 8 characters in a field of 9,
  // so one NUL comes before " at ". The level is written as its single raw byte, and the file
  // counts are signed, so -1 prints as "-1".
  return "   This record :" + padded(u.userName, 31) + "\r\n" +
         "   Last logon  : " + padded(u.lastLogonDate, 9) + " at " + padded(u.lastLogonTime, 6) +
         "\r\n" + "   Access level " + std::string(1, u.accessLevel) + "\r\n" +
         "   Kilobytes uploaded " + std::to_string(u.kbUploaded) + " in " +
         std::to_string(u.filesUploaded) + " files\r\n" + "   Kilobytes downloaded " +
         std::to_string(u.kbDownloaded) + " in " + std::to_string(u.filesDownloaded) + " files\r\n";
}

// Pass the user as it was before the run: a violator lowered from 'm' to 'x' is still listed with
// 'm'. The closing rule is 46 underscores, shorter than the heading's 58.
std::string violationEntry(const UserFields& u, const std::string& ratioLine) {
  return userLines(u) + ratioLine + "\r\n" + std::string(46, '_') + "\r\n";
}

// Has no closing rule, and SKORVOFF.RPT has no heading, so these entries simply follow each other.
// The upgrade note is left to the caller because it depends on the configuration. The level shown
// is again the one before the run.
std::string reinstatementEntry(const UserFields& u, const std::string& ratioLine) {
  return "FOLLOWING USER HAS UPLOADED ENOUGH TO NO LONGER BE A SKORV\r\n" + userLines(u) +
         ratioLine + "\r\n";
}

// Works on its own copy, so the same user can serve as input, as the source of the report entry
// and, with the new level, as the expected record.
UserFields atLevel(UserFields u, char level) {
  u.accessLevel = level;
  return u;
}

// Records follow each other in the given order with nothing between them. The test uses it both
// for the file it writes and for the one it expects back.
std::string userFile(const std::vector<UserFields>& users) {
  std::string bytes;
  for (const UserFields& u : users) bytes += userBytes(u);
  return bytes;
}

// ---------------------------------------------------------------------------------------------
// Complete runs: both reports byte for byte, and the user file they leave.

struct RunCase {
  const char* name;
  ConfigFields config;
  // Order matters: the entries in both reports are expected in the order of the records.
  std::vector<UserFields> users;
  // The complete expected bytes, heading included. A missing report never matches, because
  // readFile then gives std::nullopt, which equals no string; the file must exist even when no
  // entry is due.
  std::string violations;         // SKORV.RPT
  std::string reinstatements;     // SKORVOFF.RPT
  // Same users in the same order as the input; where a record differs, it is only in the access
  // level.
  std::vector<UserFields> after;  // USER.CTL at the end
};

// googletest finds this overload by argument type and prints the name in failure messages instead
// of a dump of the object's bytes.
void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.name;
}

// A file ratio of 1:3 with an allowance of 5 files, automatic upgrade on (so violators are lowered
// too), held at 'x', reinstated to 'm', exempt at 'C' and above.
RunCase fileRatioWithUpgrade() {
  // 10 / 2 = 5 is over the limit of 3, so this user is listed and lowered.
  const UserFields over{.userName = "OVER THE RATIO",
                        .lastLogonDate = "12-31-93",
                        .lastLogonTime = "23:59",
                        .accessLevel = 'm',
                        .kbUploaded = 120,
                        .filesUploaded = 2,
                        .kbDownloaded = 900,
                        .filesDownloaded = 10};
  // Ten downloads against no uploads: no ratio exists, yet the user counts as a violator.
  const UserFields noUploads{.userName = "NO UPLOADS AT ALL",
                             .lastLogonDate = "01-02-94",
                             .lastLogonTime = "08:00",
                             .accessLevel = 'n',
                             .filesUploaded = 0,
                             .filesDownloaded = 10};
  // Together with the next user this pins the edge of the allowance: 4 downloads are below 5, so
  // nothing happens.
  const UserFields underAllowance{
      .userName = "UNDER ALLOWANCE", .accessLevel = 'm', .filesDownloaded = 4};
  // Exactly 5 downloads already use up the allowance, so this user is listed and lowered.
  const UserFields atAllowance{.userName = "AT THE ALLOWANCE",
                               .lastLogonDate = "02-03-94",
                               .lastLogonTime = "12:30",
                               .accessLevel = 'm',
                               .filesDownloaded = 5};
  // 2 / 5 is 0 in whole numbers. That counts as within the limit, so the user is reinstated
  // although no ratio can be shown.
  const UserFields heldNoDivision{.userName = "HELD, FEWER DOWNLOADS",
                                  .lastLogonDate = "03-04-94",
                                  .lastLogonTime = "17:45",
                                  .accessLevel = 'x',
                                  .kbUploaded = 300,
                                  .filesUploaded = 5,
                                  .kbDownloaded = 40,
                                  .filesDownloaded = 2};
  // 10 / 2 = 5 is still over 3: the user stays at 'x' and appears in neither report, since it is
  // not a new violator.
  const UserFields heldStillOver{.userName = "HELD, STILL OVER",
                                 .accessLevel = 'x',
                                 .filesUploaded = 2,
                                 .filesDownloaded = 10};
  // 'A' has a smaller character code than 'C' but ranks above it, so 500 downloads have no effect.
  const UserFields sysop{.userName = "SYSOP", .accessLevel = 'A', .filesDownloaded = 500};
  // A nonzero status byte takes the record out of the check, but the record itself must stay in
  // the user file.
  const UserFields deleted{
      .statusByte = 1, .userName = "DELETED", .accessLevel = 'm', .filesDownloaded = 500};
  // A zero level byte: the record is expected unchanged and unlisted, however many downloads it
  // has.
  const UserFields noLevel{.userName = "NO LEVEL", .accessLevel = 0, .filesDownloaded = 500};
  // 10 / 5 = 2 is within the limit. By kilobytes the quotient would be 65535 / 1000 = 65, so
  // reinstating this user also shows that a file ratio ignores kilobytes.
  const UserFields heldBack{.userName = "HELD, BACK IN",
                            .lastLogonDate = "04-05-94",
                            .lastLogonTime = "06:15",
                            .accessLevel = 'x',
                            .kbUploaded = 1000,
                            .filesUploaded = 5,
                            .kbDownloaded = 65535,
                            .filesDownloaded = 10};
  // Violators are expected at bulletinLevel 'x'. downgradeLevel is deliberately a different
  // letter, 'q', so a mix-up of the two fields would show in the user file.
  return RunCase{"file_ratio_with_upgrade",
                 {.ratioKind = 'F',
                  .freeAllowance = 5,
                  .ratioLimit = 3,
                  .bulletinLevel = 'x',
                  .autoUpgrade = 1,
                  .downgradeLevel = 'q',
                  .reinstateLevel = 'm',
                  .exemptLevel = 'C'},
                 {over, noUploads, underAllowance, atAllowance, heldNoDivision, heldStillOver,
                  sysop, deleted, noLevel, heldBack},
                 kFileHeading + violationEntry(over, ratioIs("5")) +
                     violationEntry(noUploads, kNoUploads) +
                     violationEntry(atAllowance, kNoUploads),
                 reinstatementEntry(heldNoDivision, kNoDivision) + kUpgradeNote +
                     reinstatementEntry(heldBack, ratioIs("2")) + kUpgradeNote,
                 {atLevel(over, 'x'), atLevel(noUploads, 'x'), underAllowance,
                  atLevel(atAllowance, 'x'), atLevel(heldNoDivision, 'm'), heldStillOver, sysop,
                  deleted, noLevel, atLevel(heldBack, 'm')}};
}

// A kilobyte ratio given as 'b', both automatic modes off: the user file stays as it is and the
// reinstatement entries follow each other with no note.
RunCase byteRatioReportOnly() {
  // 65535 / 1 gives the largest quotient an unsigned 16-bit count allows; handled as a signed
  // 16-bit number it would come out as -1. The file count of -1 checks that this field, in
  // contrast, is printed signed.
  const UserFields over{.userName = "EVERY KILOBYTE",
                        .lastLogonDate = "05-06-94",
                        .lastLogonTime = "22:00",
                        .accessLevel = 'm',
                        .kbUploaded = 1,
                        .filesUploaded = -1,
                        .kbDownloaded = 65535,
                        .filesDownloaded = 7};
  // Files alone would make a violator; a kilobyte ratio does not look at them.
  const UserFields filesOver{.userName = "FILES OVER, KILOBYTES IN",
                             .accessLevel = 'm',
                             .kbUploaded = 300,
                             .filesUploaded = 0,
                             .kbDownloaded = 900,
                             .filesDownloaded = 90};
  // The kilobyte version of a zero quotient: 2 / 5 gives 0, so the entry carries the line without
  // a ratio.
  const UserFields heldNoDivision{
      .userName = "HELD KB, FEW DOWNLOADS", .accessLevel = 'x', .kbUploaded = 5, .kbDownloaded = 2};
  // 10 / 5 = 2 kilobytes is within 3, while 50 files against none uploaded would keep the user
  // held if files were looked at.
  const UserFields heldBack{.userName = "HELD KB, BACK IN",
                            .accessLevel = 'x',
                            .kbUploaded = 5,
                            .filesUploaded = 0,
                            .kbDownloaded = 10,
                            .filesDownloaded = 50};
  // One list serves as input and as expected result, because a run with both automatic modes off
  // must not alter a byte.
  const std::vector<UserFields> users = {over, filesOver, heldNoDivision, heldBack};
  // reinstateLevel is set although it must have no effect here: the two held users are reported as
  // reinstated, yet stay at 'x' in the file.
  return RunCase{
      "byte_ratio_report_only",
      {.ratioKind = 'b',
       .ratioLimit = 3,
       .bulletinLevel = 'x',
       .reinstateLevel = 'm',
       .exemptLevel = 'C'},
      users,
      kByteHeading + violationEntry(over, ratioIs("65535")),
      reinstatementEntry(heldNoDivision, kNoDivision) + reinstatementEntry(heldBack, ratioIs("2")),
      users};
}

// A kind that is neither 'F' nor 'B': no heading and no entries, however far over a user is.
RunCase otherKind() {
  // One user far over by files and by kilobytes, and one held user with uploads, so that an entry
  // in either report would give away a run that ignored the kind.
  const std::vector<UserFields> users = {
      {.userName = "FAR OVER", .accessLevel = 'm', .kbDownloaded = 60000, .filesDownloaded = 500},
      {.userName = "HELD", .accessLevel = 'x', .kbUploaded = 5, .filesUploaded = 5}};
  return RunCase{
      "other_kind", {.ratioKind = 'X', .ratioLimit = 3, .bulletinLevel = 'x', .exemptLevel = 'C'},
      users,        "",
      "",           users};
}

// One deleted record: the heading alone.
RunCase onlyADeletedRecord() {
  // Uses 0xFF where the longer case uses 1, so deletion is not tied to one particular nonzero
  // value.
  const std::vector<UserFields> users = {
      {.statusByte = 0xFF, .userName = "GONE", .accessLevel = 'm', .filesDownloaded = 500}};
  // autoDowngrade makes this a rewriting run, so the deleted record has to come through the
  // rewrite with its bytes intact.
  return RunCase{"only_a_deleted_record",
                 {.ratioKind = 'f', .ratioLimit = 3, .autoDowngrade = 1, .exemptLevel = 'C'},
                 users,
                 kFileHeading,
                 "",
                 users};
}

class SkorvReportsTest : public testing::TestWithParam<RunCase> {};

// Runs the program once per case in a fresh board and checks both reports and the user file, so a
// wrong level is caught even when the reports are right.
TEST_P(SkorvReportsTest, ReportsHoldExactlyTheRunsEntries) {
  const RunCase& c = GetParam();
  BoardDir board;
  writeFile(board, "SKORV.CFG", configBytes(c.config));
  writeFile(board, "USER.CTL", userFile(c.users));
  // The previous run's reports, in another case: replaced, not appended to.
  writeFile(board, "skorv.rpt", std::string(300, 'o'));
  // 300 bytes is more than the 112 of a heading alone (50 + 2 + 58 + 2), so in the shortest cases
  // an old tail left in place would show.
  writeFile(board, "SkorvOff.Rpt", std::string(300, 'o'));

  const FinishedRun run = runSkorvIn(board);
  // Fatal on purpose: after a run that did not complete, comparing the files would only add
  // misleading failures.
  ASSERT_EQ(run.status, exitedWith(0)) << dump(run.screen);
  EXPECT_EQ(readFile(board, "skorv.rpt"), c.violations);
  EXPECT_EQ(readFile(board, "SkorvOff.Rpt"), c.reinstatements);
  EXPECT_EQ(readFile(board, "USER.CTL"), userFile(c.after));
}

// The last argument names each test after its parameter, so a failure shows the case and not just
// an index.
INSTANTIATE_TEST_SUITE_P(Runs, SkorvReportsTest,
                         testing::Values(fileRatioWithUpgrade(), byteRatioReportOnly(), otherKind(),
                                         onlyADeletedRecord()),
                         test_support::caseName<RunCase>);

// ---------------------------------------------------------------------------------------------
// Reports that cannot be created or written.

const ConfigFields kOneViolatorConfig{.ratioKind = 'F', .ratioLimit = 3, .exemptLevel = 'C'};
// Ten downloads against the limit of 3 make a violator. The bytes are kept so that each failure
// test can both write them and check that the user file still holds them.
const std::string kOneViolator =
    userBytes({.userName = "OVER", .accessLevel = 'm', .filesDownloaded = 10});

// Nothing was run: exit code 1, which the nightly run's failure notice sees.
TEST(SkorvReportFailureTest, FirstReportThatCannotBeCreatedEndsTheRunWithOne) {
  BoardDir board;
  writeFile(board, "SKORV.CFG", configBytes(kOneViolatorConfig));
  writeFile(board, "USER.CTL", kOneViolator);
  // A directory under the report's name cannot be replaced by a file, whatever rights the test
  // runs with.
  ASSERT_TRUE(std::filesystem::create_directory(board.path / "SKORV.RPT"));

  const FinishedRun run = runSkorvIn(board);
  EXPECT_EQ(run.status, exitedWith(1));
  EXPECT_EQ(rowText(run.screen, 1), "ERROR OPEN REPORT FILE PLEASE CK AVAILABLE DISK SPACE")
      << dump(run.screen);
  // Compares the whole screen, where the check above reads only its first row; anything printed
  // before or after the message fails here.
  EXPECT_EQ(screenText(run.screen), "ERROR OPEN REPORT FILE PLEASE CK AVAILABLE DISK SPACE")
      << "no title, no WORKING line, no completion\n"
      << dump(run.screen);
  EXPECT_EQ(readFile(board, "USER.CTL"), kOneViolator);
  // The exact listing also catches a temporary or lock file left behind, and a second report
  // created although the first one failed.
  EXPECT_EQ(entries(board), (std::vector<std::string>{"SKORV.CFG", "SKORV.RPT", "USER.CTL"}));
}

TEST(SkorvReportFailureTest, SecondReportThatCannotBeCreatedLeavesBothAsTheyWere) {
  BoardDir board;
  // A copy, because the shared configuration is const and the other tests need it without the
  // rewrite.
  ConfigFields config = kOneViolatorConfig;
  config.autoDowngrade = 1;  // the temporary user file is created before the reports
  writeFile(board, "SKORV.CFG", configBytes(config));
  writeFile(board, "USER.CTL", kOneViolator);
  writeFile(board, "SKORV.RPT", "last run's violators");
  writeFile(board, "SKORVOFF.RPT", "last run");
  // Only the second report is blocked, and only after its old text is written. The first could be
  // replaced, so its surviving text below shows that neither is replaced until both can be.
  makeReadOnly(board, "SKORVOFF.RPT");

  const FinishedRun run = runSkorvIn(board);
  EXPECT_EQ(run.status, exitedWith(1));
  EXPECT_TRUE(
      screenContains(run.screen, "ERROR OPEN REPORT FILE # 2 PLEASE CK AVAILABLE DISK SPACE"))
      << dump(run.screen);
  EXPECT_FALSE(screenContains(run.screen, "SKORV NOW COMPLETE")) << dump(run.screen);
  EXPECT_EQ(readFile(board, "SKORV.RPT"), "last run's violators");
  EXPECT_EQ(readFile(board, "SKORVOFF.RPT"), "last run");
  EXPECT_EQ(readFile(board, "USER.CTL"), kOneViolator);
  // No backup may appear, since the user file was never swapped.
  EXPECT_EQ(readFile(board, "USER.OLX"), std::nullopt);
  for (const char* temporary : {"$$SKORV!.RPT", "$$SKOFF!.RPT", "$$USER!.CTL"}) {
    EXPECT_EQ(readFile(board, temporary), std::nullopt) << temporary << " left behind";
  }
}

// The heading still sits in the write buffer when the disk fills; closing the report finds it.
TEST(SkorvReportFailureTest, AReportThatCannotBeWrittenIsTheFailedOperationStop) {
  BoardDir board;
  writeFile(board, "SKORV.CFG", configBytes(kOneViolatorConfig));
  writeFile(board, "USER.CTL", kOneViolator);

  // 64 bytes is less than the 112-byte heading, so the report cannot be written out in full. The
  // test's own files are written beforehand and do not meet the limit.
  const FinishedRun run = runSkorvIn(board, off_t{64});
  EXPECT_EQ(run.status, exitedWith(101));
  // The stop names the operation as well as the file: "close" shows that the error came up at the
  // final flush and was not lost there.
  EXPECT_TRUE(screenContains(run.screen, "Runtime error 101 at close SKORV.RPT."))
      << dump(run.screen);
  EXPECT_FALSE(screenContains(run.screen, "SKORV NOW COMPLETE")) << dump(run.screen);
  EXPECT_EQ(readFile(board, "USER.CTL"), kOneViolator);
}

}  // namespace
}  // namespace e2e
