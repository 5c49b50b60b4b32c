// The report writer against the exact bytes of SKORV.RPT and SKORVOFF.RPT, written into a fresh
// directory and read back around the code under test.
#include "output/reports.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/raw_files_test.h"
#include "tests/support/table_cases.h"

namespace skorv {
namespace {

// The longer rule follows the heading of SKORV.RPT, while the shorter one ends each violation
// entry. Reinstatement entries have no rule at all.
const std::string kHeadingRule(58, '_');
const std::string kEntryRule(46, '_');
const std::string kFileHeading = "            THE FOLLOWING IS A LIST OF FILE SKORVS";
const std::string kByteHeading = "            THE FOLLOWING IS A LIST OF BYTE SKORVS";
const std::string kReinstatedTitle = "FOLLOWING USER HAS UPLOADED ENOUGH TO NO LONGER BE A SKORV";

template <size_t N>
void setField(std::array<uint8_t, N>& field, const std::string& bytes) {
  // Demands the exact field size, so a test value must spell out its own padding. On a mismatch
  // only this helper returns, leaving the field as it was and the test marked as failed.
  ASSERT_EQ(bytes.size(), N);
  std::copy_n(bytes.begin(), std::min(N, bytes.size()), field.begin());
}

// A ten-letter name padded with 21 NULs, a date with a trailing space, a time ending in NUL.
UserRecord sampleUser() {
  UserRecord user;
  setField(user.userName, "JOHN SMITH" + std::string(21, '\0'));
  setField(user.lastLogonDate, "12-31-93 ");
  // The NUL is appended as a character because a literal "23:59\0" would be cut at its first NUL
  // when made into a string, and the field needs six bytes.
  setField(user.lastLogonTime, std::string("23:59") + '\0');
  user.accessLevel = 'M';
  // All four counters differ, so a line that printed the wrong one would not match.
  user.kbUploaded = 120;
  user.filesUploaded = 3;
  user.kbDownloaded = 900;
  user.filesDownloaded = 30;
  return user;
}

// The five lines both entries print of sampleUser(), with the given counter lines.
std::vector<std::string> sampleUserLines(const std::string& uploaded = "120 in 3",
                                         const std::string& downloaded = "900 in 30") {
  // The stored date ends in a space and the text before the time begins with one, hence the two
  // spaces before "at". The NULs of the name and time are expected in the report as stored.
  return {"   This record :JOHN SMITH" + std::string(21, '\0'),
          "   Last logon  : 12-31-93  at 23:59" + std::string(1, '\0'), "   Access level M",
          "   Kilobytes uploaded " + uploaded + " files",
          "   Kilobytes downloaded " + downloaded + " files"};
}

// The lines, each with CR LF.
std::string joined(const std::vector<std::string>& lines) {
  // No lines give an empty text, which is what a report without heading or entries must hold. An
  // empty line gives a bare CR LF.
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

ConfigRecord configOfKind(uint8_t kind) {
  ConfigRecord config;
  config.ratioKind = kind;
  return config;
}

// Inside the tests, open and close mean these members, which hide the system calls of the same
// names. Tests about failing calls use createReports and closeReports directly, because the
// helpers treat a failure as a failed test.
class ReportFiles : public test_support::RawFilesTest {
 protected:
  // Opens the reports with a file ratio and writes the heading; the test fails if that fails.
  void open(uint8_t kind = 'F') {
    ASSERT_FALSE(createReports(reports, {}).failed());
    ASSERT_FALSE(writeReportHeading(reports, configOfKind(kind)).failed());
  }
  // Closes the reports and puts them in place, as the end of a run does.
  void close() {
    // Closing comes first because text still in the buffers is written then. Only closed files are
    // put in place under the names that the tests read.
    const dos::FileFailure f = closeReports(reports);
    ASSERT_FALSE(f.failed()) << f.error;
    ASSERT_FALSE(dos::putInPlace(reports.violations).failed());
    ASSERT_FALSE(dos::putInPlace(reports.reinstatements).failed());
  }

  Reports reports;
};

// ---- Headings ----

struct HeadingCase : test_support::NamedCase {
  uint8_t kind;
  std::string expected;
};

const HeadingCase kHeadings[] = {
    {"F", 'F', joined({kFileHeading, kHeadingRule})},
    {"f", 'f', joined({kFileHeading, kHeadingRule})},
    {"B", 'B', joined({kByteHeading, kHeadingRule})},
    {"b", 'b', joined({kByteHeading, kHeadingRule})},
    {"X", 'X', ""},
    {"NUL", 0, ""},
    // Only 'a'..'z' are upper-cased.
    {"byte_E6", 0xE6, ""},
};

// The row 0xE6 is the letter 'f' with its high bit set, so a writer that dropped that bit would
// wrongly print the file heading. Kinds other than F and B, in either case, give no heading and no
// rule.
TABLE_TEST_F(ReportFiles, Headings, ChosenByTheUpperCasedKind, kHeadings) {
  const HeadingCase& c = GetParam();
  open(c.kind);
  close();
  EXPECT_EQ(text("SKORV.RPT"), c.expected);
  // The heading goes to the violation report alone, so the other report stays empty until an entry
  // is written.
  EXPECT_EQ(contents("SKORVOFF.RPT").size(), 0u);
}

TEST_F(ReportFiles, ReplaceThePreviousRunsReports) {
  put("SKORV.RPT", std::string(500, 'x'));
  put("skorvoff.rpt", std::string(500, 'y'));  // another case is the same file
  // Kind 'X' writes no heading, so both new reports are empty and any of the 500 old bytes left
  // over would show.
  open('X');
  close();
  EXPECT_EQ(contents("SKORV.RPT").size(), 0u);
  // The replaced file keeps the spelling it had on the disk, and no second spelling or working
  // file remains beside it.
  EXPECT_EQ(listing(), (std::vector<std::string>{"SKORV.RPT", "skorvoff.rpt"}));
  EXPECT_EQ(contents("skorvoff.rpt").size(), 0u);
}

// ---- Violation entries ----

TEST_F(ReportFiles, ViolationEntryOfTheExample) {
  open('F');
  const UserRecord user = sampleUser();
  // The ratio is handed in by the caller and printed after "1:". The writer is not asked to work
  // it out from the counters.
  ASSERT_FALSE(writeViolationEntry(reports, user, 10).failed());
  close();
  std::vector<std::string> entry = sampleUserLines();
  entry.push_back("   USER'S RATIO IS 1:10");
  entry.push_back(kEntryRule);
  EXPECT_EQ(text("SKORV.RPT"), joined({kFileHeading, kHeadingRule}) + joined(entry));
  EXPECT_EQ(contents("SKORVOFF.RPT").size(), 0u);
}

TEST_F(ReportFiles, NameLineHoldsEveryStoredByte) {
  // Without a heading the entry starts at the first byte, so the first line end found is that of
  // the name line.
  open('X');
  ASSERT_FALSE(writeViolationEntry(reports, sampleUser(), 0).failed());
  close();
  const std::string written = text("SKORV.RPT");
  const size_t end = written.find("\r\n");
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(end, 47u) << "16 bytes of prefix, 10 letters, 21 NULs";
}

TEST_F(ReportFiles, TextFieldsAreNotConverted) {
  UserRecord user = sampleUser();
  // Code page 437 letters, an end-of-file byte and a line end inside the name stay as they are.
  std::string name = "\x8E\x99\x1A\r\nZ";
  // The six bytes above are filled up with 25 spaces to the 31 that setField demands.
  name += std::string(31 - name.size(), ' ');
  setField(user.userName, name);
  user.accessLevel = 0xE0;
  open('X');
  ASSERT_FALSE(writeViolationEntry(reports, user, 0).failed());
  close();
  const std::string written = text("SKORV.RPT");
  // Compared by length, 16 bytes of prefix, 31 of name and 2 of line end, because the name itself
  // contains a CR LF and a search would stop inside it.
  EXPECT_EQ(written.substr(0, 16 + 31 + 2), "   This record :" + name + "\r\n");
  EXPECT_NE(written.find("   Access level \xE0\r\n"), std::string::npos);
}

struct CounterCase {
  const char* name;
  int16_t kbUploaded;
  int16_t filesUploaded;
  uint16_t kbDownloaded;
  int16_t filesDownloaded;
  int32_t ratio;
  std::string uploaded;
  std::string downloaded;
  std::string ratioLine;
};
// Gives a failing case its short name in the test output, where GoogleTest would otherwise print
// the raw bytes of the struct.
void PrintTo(const CounterCase& c, std::ostream* os) {
  *os << c.name;
}

class ViolationLines : public ReportFiles, public testing::WithParamInterface<CounterCase> {};

TEST_P(ViolationLines, PrintCountersAndRatio) {
  const CounterCase& c = GetParam();
  UserRecord user = sampleUser();
  user.kbUploaded = c.kbUploaded;
  user.filesUploaded = c.filesUploaded;
  user.kbDownloaded = c.kbDownloaded;
  user.filesDownloaded = c.filesDownloaded;
  // With no heading in the file, the whole report can be compared with this one entry.
  open('X');
  ASSERT_FALSE(writeViolationEntry(reports, user, c.ratio).failed());
  close();
  std::vector<std::string> entry = sampleUserLines(c.uploaded, c.downloaded);
  entry.push_back(c.ratioLine);
  entry.push_back(kEntryRule);
  EXPECT_EQ(text("SKORV.RPT"), joined(entry));
}

const std::string kZeroUploads = "   USER'S RATIO CANNOT BE COMPUTED WHEN THERE IS 0 UPLOADS";

// A ratio of 0 selects the sentence about uploads, and any other value is printed, even a negative
// one: -1 gives "1:-1". In the last two rows the ratio has nothing to do with the counters, which
// shows that it is printed as given. They need the most room, 11 characters for the smallest
// 32-bit value and 10 for the largest.
INSTANTIATE_TEST_SUITE_P(
    Counters, ViolationLines,
    testing::Values(
        CounterCase{"no_uploads", 0, 0, 900, 30, 0, "0 in 0", "900 in 30", kZeroUploads},
        CounterCase{"negative_uploads", -5, -1, 900, 30, 0, "-5 in -1", "900 in 30", kZeroUploads},
        CounterCase{"kb_65535", 1, 1, 65535, 2, 65535, "1 in 1", "65535 in 2",
                    "   USER'S RATIO IS 1:65535"},
        CounterCase{"extremes", -32768, 32767, 0, -32768, -1, "-32768 in 32767", "0 in -32768",
                    "   USER'S RATIO IS 1:-1"},
        // Every digit of the widest quotients.
        CounterCase{"widest_negative_quotient", 1, 1, 1, 1, INT32_MIN, "1 in 1", "1 in 1",
                    "   USER'S RATIO IS 1:-2147483648"},
        CounterCase{"widest_positive_quotient", 1, 1, 1, 1, INT32_MAX, "1 in 1", "1 in 1",
                    "   USER'S RATIO IS 1:2147483647"}),
    test_support::caseName<CounterCase>);

// ---- Reinstatement entries and upgrade notes ----

const std::string kNoDivision = "   USERS RATIO CANNOT BE COMPUTED WHEN THERE IS 0 DEVISION";
// The empty strings are blank lines before and after the note, so it is set off from its entry and
// from the one that follows.
const std::vector<std::string> kUpgradeNote = {
    "", "   **** USER HAS BEEN AUTOMATICALLY UPGRADED ****", ""};

// Differs from a violation entry in its title line, in the sentence for ratio 0 and in having no
// closing rule.
std::vector<std::string> reinstatementEntry(const std::string& ratioLine) {
  std::vector<std::string> entry = {kReinstatedTitle};
  for (const std::string& line : sampleUserLines()) entry.push_back(line);
  entry.push_back(ratioLine);
  return entry;
}

TEST_F(ReportFiles, ReinstatementEntriesFollowEachOtherDirectly) {
  open('F');
  const UserRecord user = sampleUser();
  // The sample user has uploads, yet the sentence about division is expected: the choice depends
  // on the ratio argument being 0, not on the counters.
  ASSERT_FALSE(writeReinstatementEntry(reports, user, 0).failed());
  ASSERT_FALSE(writeReinstatementEntry(reports, user, 2).failed());
  close();
  EXPECT_EQ(text("SKORVOFF.RPT"), joined(reinstatementEntry(kNoDivision)) +
                                      joined(reinstatementEntry("   USER'S RATIO IS 1:2")));
  EXPECT_EQ(text("SKORV.RPT"), joined({kFileHeading, kHeadingRule}))
      << "no entry in the violation report";
}

TEST_F(ReportFiles, UpgradeNoteFollowsItsEntry) {
  open('B');
  const UserRecord user = sampleUser();
  // The note names no user, so its place directly after an entry is what ties it to that user. The
  // entry and its note must therefore be written one after the other.
  ASSERT_FALSE(writeReinstatementEntry(reports, user, 2).failed());
  ASSERT_FALSE(writeUpgradeNote(reports).failed());
  ASSERT_FALSE(writeReinstatementEntry(reports, user, 0).failed());
  ASSERT_FALSE(writeUpgradeNote(reports).failed());
  close();
  EXPECT_EQ(text("SKORVOFF.RPT"),
            joined(reinstatementEntry("   USER'S RATIO IS 1:2")) + joined(kUpgradeNote) +
                joined(reinstatementEntry(kNoDivision)) + joined(kUpgradeNote));
}

// Where two long texts first differ; npos when they are equal.
size_t firstDifference(const std::string& a, const std::string& b) {
  // Both ends are passed, so texts of different length are handled: "abc" against "abcd" gives 3.
  // The tests compare this offset because printing both texts on a mismatch would fill the output
  // with hundreds of kilobytes.
  const auto [inA, inB] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (inA == a.end() && inB == b.end()) return std::string::npos;
  return static_cast<size_t>(inA - a.begin());
}

// Entries of every length, through the write buffer's end many times over in both files, are
// written whole and in order.
TEST_F(ReportFiles, EntriesPastTheWriteBufferKeepEveryByte) {
  open('X');
  UserRecord user = sampleUser();
  std::string violations;
  std::string reinstatements;
  for (int i = 0; i < 3000; ++i) {
    // The counters stay within their types over all 3000 rounds: this one runs from -16000 to
    // 16989, and the kilobytes downloaded reach 62979, above what a signed 16-bit field could
    // hold.
    user.kbUploaded = static_cast<int16_t>(i * 11 - 16000);
    user.filesUploaded = static_cast<int16_t>(i % 7);
    user.kbDownloaded = static_cast<uint16_t>(i * 21);
    user.filesDownloaded = static_cast<int16_t>(-i);
    // Every fifth entry takes the sentence for 0, beginning with i = 0, so the printed ratios are
    // never 0.
    const int32_t ratio = i % 5 == 0 ? 0 : i * 997;
    const std::string ratioText = std::to_string(ratio);
    ASSERT_FALSE(writeViolationEntry(reports, user, ratio).failed()) << i;
    ASSERT_FALSE(writeReinstatementEntry(reports, user, ratio).failed()) << i;

    const std::string ratioLine = "   USER'S RATIO IS 1:" + ratioText;
    std::vector<std::string> lines = sampleUserLines(
        std::to_string(user.kbUploaded) + " in " + std::to_string(user.filesUploaded),
        std::to_string(user.kbDownloaded) + " in " + std::to_string(user.filesDownloaded));
    lines.push_back(i % 5 == 0 ? kZeroUploads : ratioLine);
    lines.push_back(kEntryRule);
    violations += joined(lines);
    // The violation lines are turned into the reinstatement entry: the rule is dropped, the ratio
    // line, now last, is replaced by this report's own wording, and the title goes in front.
    lines.pop_back();
    lines.back() = i % 5 == 0 ? kNoDivision : ratioLine;
    lines.insert(lines.begin(), kReinstatedTitle);
    reinstatements += joined(lines);
  }
  close();
  // Only the violation text is measured. Each reinstatement entry is 12 bytes longer, as its title
  // line has 60 bytes with the line end and the rule it lacks has 48, so the other file passes the
  // same size.
  ASSERT_GT(violations.size(), 3u * 256 * 1024);
  EXPECT_EQ(firstDifference(text("SKORV.RPT"), violations), std::string::npos);
  EXPECT_EQ(firstDifference(text("SKORVOFF.RPT"), reinstatements), std::string::npos);
}

// ---- Failures ----

// The line the failed-operation stop would show for the failure.
std::string stopLine(const dos::FileFailure& failure) {
  return dos::runtimeErrorLine(failure.error,
                               std::string(failure.operation) + " " + std::string(failure.file));
}

TEST_F(ReportFiles, FirstReportThatCannotBeMadeStopsBeforeTheSecond) {
  ASSERT_EQ(mkdir("SKORV.RPT", 0755), 0);
  const dos::FileFailure f = createReports(reports, {});
  EXPECT_EQ(f.error, dos::kAccessDenied);
  EXPECT_EQ(f.operation, "create");
  EXPECT_EQ(f.file, "SKORV.RPT");
  // Only the blocking directory is listed, so the failed creation leaves no working file behind
  // either.
  EXPECT_EQ(listing(), std::vector<std::string>{"SKORV.RPT"}) << "the second is not created";
}

TEST_F(ReportFiles, SecondReportThatCannotBeMadeLeavesBothAsTheyWere) {
  // The first report can be created, yet its old text must survive the failure of the second. New
  // reports take over the final names only when they are put in place, which does not happen here.
  put("SKORV.RPT", "last run's");
  putReadOnly("SKORVOFF.RPT", "old");
  const dos::FileFailure f = createReports(reports, {});
  EXPECT_EQ(f.error, dos::kAccessDenied);
  EXPECT_EQ(f.operation, "create");
  EXPECT_EQ(f.file, "SKORVOFF.RPT");
  EXPECT_EQ(text("SKORV.RPT"), "last run's");
  EXPECT_EQ(text("SKORVOFF.RPT"), "old");
}

// A disk that fills after `bytes` bytes of any one file: the file size limit, with its signal
// ignored so that a write past it fails with EFBIG. Lifted again when the test ends.
struct FileSizeLimit {
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous);
    // By default this signal ends the process, which would take the whole test program with it.
    // The old handler is kept so that it can be restored.
    previousHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous;
    // Only the soft limit is lowered, so the destructor can raise it again without special rights.
    limit.rlim_cur = bytes;
    // GoogleTest's fatal checks cannot be used in a constructor, so the result is stored and each
    // test asserts it.
    ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    // The limit is lifted before the handler returns, so the signal cannot strike between the two
    // calls.
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, previousHandler);
  }
  // A copy would restore the limit when it was destroyed, while the original was still meant to be
  // in force.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  rlimit previous{};
  void (*previousHandler)(int) = nullptr;
  bool ok = false;
};

struct FullDiskCase : test_support::NamedCase {
  bool violations;  // entries go to SKORV.RPT, else to SKORVOFF.RPT
  std::string stopLine;
};

const FullDiskCase kFullDisks[] = {
    {"violations", true, "Runtime error 101 at write SKORV.RPT."},
    {"reinstatements", false, "Runtime error 101 at write SKORVOFF.RPT."},
};

TABLE_TEST_F(ReportFiles, FullDisk, AWriteThatFailsIsTheFailedOperationStop, kFullDisks) {
  const FullDiskCase& c = GetParam();
  open('F');
  // Set after the reports are open, and lifted when this object leaves the test body, before the
  // fixture is torn down.
  const FileSizeLimit full(4096);
  ASSERT_TRUE(full.ok);
  const UserRecord user = sampleUser();
  // Enough entries to pass the write buffer, so a write itself fails.
  dos::FileFailure f;
  int written = 0;
  for (; written < 100000 && !f.failed(); ++written) {
    f = c.violations ? writeViolationEntry(reports, user, 10)
                     : writeReinstatementEntry(reports, user, 10);
  }
  EXPECT_EQ(f.error, 101);
  // The count includes the failing call, so at least one entry was accepted before it. The error
  // appears when the buffer is written out, not at the first entry.
  EXPECT_GT(written, 1);
  EXPECT_EQ(stopLine(f), c.stopLine);
}

// What is still in the buffer reaches the disk at the close, which reports the failure.
TEST_F(ReportFiles, ALineThatCannotBeWrittenIsReportedAtTheClose) {
  open('F');
  const FileSizeLimit full(0);
  ASSERT_TRUE(full.ok);
  // The note belongs to SKORVOFF.RPT and the heading written by open to SKORV.RPT, so both files
  // now hold text that cannot be written. The first file closed is the one reported.
  ASSERT_FALSE(writeUpgradeNote(reports).failed()) << "still in the buffer";
  const dos::FileFailure f = closeReports(reports);
  EXPECT_EQ(f.error, 101);
  EXPECT_EQ(stopLine(f), "Runtime error 101 at close SKORV.RPT.") << "the heading fails first";
}

TEST_F(ReportFiles, TheSecondCloseReportsItsOwnFailure) {
  // Kind 'X' leaves SKORV.RPT with nothing to write, so its close succeeds even under a limit of
  // 0. The note waiting in the other file then causes the failure, which must carry that file's
  // name.
  open('X');
  const FileSizeLimit full(0);
  ASSERT_TRUE(full.ok);
  ASSERT_FALSE(writeUpgradeNote(reports).failed());
  const dos::FileFailure f = closeReports(reports);
  EXPECT_EQ(f.error, 101);
  EXPECT_EQ(stopLine(f), "Runtime error 101 at close SKORVOFF.RPT.");
}

}  // namespace
}  // namespace skorv
