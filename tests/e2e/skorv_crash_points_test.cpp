// skorv killed or failed at every file operation of a rewriting run, and at every write to its
// terminal. strace stops the real
// program with SIGKILL on entering the N-th call of a system call (the call itself never runs),
// or makes that call fail; after each run the user file must be whole.
//
// Each case walks N = first, first + 1, ... until a run gets past the last such call and ends
// normally, so the cases size themselves to what the program does; a table row whose last N is
// still hit is too short and fails.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e/fault_board.h"

namespace e2e {
namespace {

// A run of calls: N from first to last, the last row of a system call marked so.
struct CallRange {
  const char* syscall;
  int first;
  int last;
  bool lastOfItsCall;
};

void PrintTo(const CallRange& r, std::ostream* os) {
  *os << r.syscall << " " << r.first << ".." << r.last;
}

// Whether the run under this injection got past the last call it names.
enum class Reached { kHit, kPast };

// The rows are split so that ctest can run them side by side: every run holds the title's three
// seconds. The sanitizer build closes more descriptors than the release build.
const CallRange kKillRanges[] = {
    {"pwrite64", 1, 8, true}, {"fsync", 1, 6, false},    {"fsync", 7, 12, true},
    {"unlink", 1, 4, true},   {"unlinkat", 1, 4, true},  {"rename", 1, 6, true},
    {"renameat", 1, 4, true}, {"renameat2", 1, 4, true}, {"link", 1, 4, true},
    {"linkat", 1, 4, true},   {"close", 1, 6, false},    {"close", 7, 12, false},
    {"close", 13, 18, false}, {"close", 19, 28, false},  {"close", 29, 44, false},
    {"close", 45, 80, false}, {"close", 81, 120, true},  {"write", 1, 8, false},
    {"write", 9, 16, false},  {"write", 17, 40, true},
};

class SkorvKilledAtACall : public ::testing::TestWithParam<CallRange> {};

TEST_P(SkorvKilledAtACall, LeavesTheUserFileWhole) {
  const CallRange range = GetParam();
  const RewritingBoard b = rewritingBoard();
  int points = 0;
  Reached reached = Reached::kHit;
  for (int n = range.first; n <= range.last && reached == Reached::kHit; ++n) {
    SCOPED_TRACE(std::string(range.syscall) + " call " + std::to_string(n));
    BoardDir board;
    putBoard(board, b);
    const std::string injection =
        std::string(range.syscall) + ":signal=KILL:when=" + std::to_string(n);
    const Ended end = runToEnd(skorvUnderStrace(board, injection));
    if (end.status == killedBy(SIGKILL)) {
      ++points;
      EXPECT_TRUE(userFileIsWhole(board, b));
      EXPECT_TRUE(holds(board, kConfigFile, b.config));
    } else {
      // Fewer such calls than n: the run went to its end.
      reached = Reached::kPast;
      EXPECT_EQ(end.status, exitedWith(0)) << dump(end.screen);
      EXPECT_TRUE(userFileReplaced(board, b));
    }
  }
  if (range.lastOfItsCall) {
    EXPECT_EQ(reached, Reached::kPast)
        << "the run makes more " << range.syscall << " calls than the table covers; extend it";
  }
  RecordProperty("points", points);
  std::printf("[ points   ] %s: %d killed runs checked\n", range.syscall, points);
}

INSTANTIATE_TEST_SUITE_P(FileOperations, SkorvKilledAtACall, ::testing::ValuesIn(kKillRanges));

// ---------------------------------------------------------------------------------------------
// A call that fails: the failed-operation stop with the call's error number, once, never retried.

struct FailedCall {
  const char* syscall;
  const char* error;
  int exitCode;
};

void PrintTo(const FailedCall& f, std::ostream* os) {
  *os << f.syscall << " " << f.error;
}

const FailedCall kFailedCalls[] = {
    {"pwrite64", "ENOSPC", 101}, {"pwrite64", "EDQUOT", 101}, {"pwrite64", "EIO", 162},
    {"fsync", "EIO", 162},       {"fsync", "ENOSPC", 101},
};

// The calls that can give a file another name.
constexpr const char* kRenameCalls[] = {"rename", "renameat", "renameat2", "link", "linkat"};

// How many calls of `syscall` strace recorded in the log text.
int callsLogged(const std::string& text, const std::string& syscall) {
  int count = 0;
  const std::string needle = " " + syscall + "(";
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

class SkorvFailedAtACall : public ::testing::TestWithParam<FailedCall> {};

TEST_P(SkorvFailedAtACall, StopsThereWithTheErrorNumber) {
  const FailedCall failure = GetParam();
  const RewritingBoard b = rewritingBoard();
  int points = 0;
  constexpr int kMostCalls = 12;
  bool past = false;
  // The first write is the lock file's line: a run that cannot write it goes on without it.
  const int first = std::string(failure.syscall) == "pwrite64" ? 2 : 1;
  for (int n = first; n <= kMostCalls && !past; ++n) {
    SCOPED_TRACE(std::string(failure.syscall) + " call " + std::to_string(n));
    BoardDir board;
    putBoard(board, b);
    const std::string log = (board.path / "strace.log").string();
    const std::string injection =
        std::string(failure.syscall) + ":error=" + failure.error + ":when=" + std::to_string(n);
    std::string traced = failure.syscall;
    for (const char* call : kRenameCalls) traced += std::string(",") + call;
    const Ended end = runToEnd(skorvUnderStrace(board, injection, log, traced));
    std::ifstream in(log);
    const std::string trace((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int logged = callsLogged(trace, failure.syscall);
    const bool renamed =
        std::any_of(std::begin(kRenameCalls), std::end(kRenameCalls),
                    [&](const char* call) { return callsLogged(trace, call) > 0; });
    if (end.status == exitedWith(0)) {
      past = true;
      EXPECT_LT(logged, n);
      EXPECT_TRUE(userFileReplaced(board, b));
      continue;
    }
    ++points;
    EXPECT_EQ(end.status, exitedWith(failure.exitCode)) << dump(end.screen);
    EXPECT_NE(runtimeErrorRow(end.screen, failure.exitCode), 0) << dump(end.screen);
    // The failed call was the last of its kind: nothing was tried again.
    EXPECT_EQ(logged, n);
    EXPECT_TRUE(userFileIsWhole(board, b));
    // Stopped before anything was renamed: the user file is as it was.
    if (!renamed) {
      EXPECT_TRUE(holds(board, kUserFile, b.users));
    }
    EXPECT_TRUE(holds(board, kConfigFile, b.config));
  }
  EXPECT_TRUE(past) << "more than " << kMostCalls << " " << failure.syscall << " calls";
  RecordProperty("points", points);
  std::printf("[ points   ] %s %s: %d failed runs checked\n", failure.syscall, failure.error,
              points);
}

INSTANTIATE_TEST_SUITE_P(FileOperations, SkorvFailedAtACall, ::testing::ValuesIn(kFailedCalls));

// Output to the terminal that fails touches no file: the run goes to its end unseen.
TEST(SkorvTerminalWritesFail, TheRunStillCompletes) {
  const RewritingBoard b = rewritingBoard();
  BoardDir board;
  putBoard(board, b);
  const Ended end = runToEnd(skorvUnderStrace(board, "write:error=ENOSPC"));
  EXPECT_EQ(end.status, exitedWith(0));
  EXPECT_TRUE(userFileReplaced(board, b));
}

}  // namespace
}  // namespace e2e
