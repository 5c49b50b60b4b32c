// What skorv sends to its terminal during the record loop: bounded by the frame rate, not by the
// number of records. A run over 100,000 users sends a few kilobytes after the title, and the
// progress line rewritten for every record is drawn once.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/support/harness/board_dir.h"
#include "tests/support/harness/board_records.h"
#include "tests/support/harness/pty_session.h"

namespace e2e {
namespace {

constexpr size_t kRecords = 100'000;
// Everything after the "WORKING" line: the progress line once, the closing screen. Drawing
// anything per record would send at least one byte a record.
constexpr size_t kMaxBytesAfterTitle = 16 * 1024;
constexpr Milliseconds kRunTimeout{120'000};  // 100,000 records in the sanitizer build

constexpr std::string_view kWorking = "WORKING............";
constexpr std::string_view kWritingRecord = "WRITING RECORD......";

// Ten users of every kind a run meets, repeated: violators, held users still over the ratio and
// back within it, users within the ratio or under the allowance, exempt users, a record with a
// nonzero status byte.
std::string manyUsers() {
  const std::string block =
      userBytes({.userName = "VIOLATOR", .filesUploaded = 2, .filesDownloaded = 30}) +
      userBytes({.userName = "NO UPLOADS", .filesDownloaded = 12}) +
      userBytes({.userName = "HELD OVER",
                 .accessLevel = 'x',
                 .filesUploaded = 1,
                 .filesDownloaded = 40}) +
      userBytes({.userName = "HELD WITHIN",
                 .accessLevel = 'x',
                 .filesUploaded = 9,
                 .filesDownloaded = 20}) +
      userBytes({.userName = "WITHIN", .filesUploaded = 10, .filesDownloaded = 25}) +
      userBytes({.userName = "UNDER ALLOWANCE", .filesDownloaded = 4}) +
      userBytes({.userName = "SYSOP", .accessLevel = 'A', .filesDownloaded = 900}) +
      userBytes({.statusByte = 0xE5, .userName = "DELETED", .filesDownloaded = 99}) +
      userBytes({.userName = "NO LEVEL", .accessLevel = 0, .filesDownloaded = 50}) +
      userBytes({.userName = "EXACTLY 1:3", .filesUploaded = 7, .filesDownloaded = 21});
  std::string users;
  users.reserve(kRecords * kUserSize);
  for (size_t i = 0; i < kRecords / 10; ++i) users += block;
  return users;
}

// The number of times `needle` occurs in `text`.
size_t occurrences(std::string_view text, std::string_view needle) {
  size_t count = 0;
  for (size_t at = text.find(needle); at != std::string_view::npos;
       at = text.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

struct OutputCase {
  const char* name;
  uint8_t automaticModes;  // autoDowngrade and autoUpgrade
  uint8_t createBulletin;
  // "WRITING RECORD......" drawn at most this often after the title: once, or not at all when
  // the whole loop takes less than a frame.
  size_t maxProgressLines;
};

TEST(SkorvTerminalOutputTest, RecordLoopSendsABoundedNumberOfBytes) {
  const OutputCase cases[] = {
      {"both automatic modes and the bulletins on", 1, 1, 1},
      {"both automatic modes off", 0, 0, 0},
  };
  const std::string users = manyUsers();
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    BoardDir board;
    writeFile(board, "SKORV.CFG",
              configBytes({.freeAllowance = 5,
                           .autoDowngrade = c.automaticModes,
                           .createBulletin = c.createBulletin,
                           .bulletinLevel = 'x',
                           .autoUpgrade = c.automaticModes,
                           .reinstateLevel = 'm',
                           .exemptLevel = 'C'}));
    writeFile(board, "USER.CTL", users);

    PtyStart start = startPty({.program = builtProgram("skorv"), .directory = board.path});
    ASSERT_TRUE(start.session) << start.error;
    PtySession& session = *start.session;
    ASSERT_TRUE(waitForText(session, "SKORV NOW COMPLETE", kRunTimeout));
    ASSERT_EQ(waitForExit(session, kRunTimeout), exitedWith(0));
    // The run walked every record.
    ASSERT_EQ(readFile(board, "USER.CTL").value_or("").size(), users.size());

    const size_t marker = session.output.find(kWorking);
    ASSERT_NE(marker, std::string::npos) << "no \"WORKING\" line was drawn";
    const std::string_view afterTitle =
        std::string_view(session.output).substr(marker + kWorking.size());
    EXPECT_LT(afterTitle.size(), kMaxBytesAfterTitle);
    EXPECT_LE(occurrences(afterTitle, kWritingRecord), c.maxProgressLines);
  }
}

}  // namespace
}  // namespace e2e
