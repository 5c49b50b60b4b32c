// A run that fails changes nothing: whatever stops it, every file of the board (the user file, its
// backup, the configuration, the two reports and the two bulletins) is afterwards byte for byte,
// mode for mode, as the last good run left it. Only a run killed outright may leave its empty or
// unfinished temporaries, which the next run removes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "platform/terminal/process_start.h"
#include "tests/e2e/fault_board.h"
#include "tests/e2e/skorv_run.h"
#include "tests/support/harness/created_names.h"
#include "tests/support/harness/no_terminal.h"
#include "tests/support/table_cases.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The names a run writes under until it puts its files in place, and its lock file, which a run
// killed outright leaves for the next to find stale.
const char* const kTemporaries[] = {"$$USER!.CTL",  "$$SKORV!.RPT", "$$SKOFF!.RPT",
                                    "$$SKORV!.BBS", "$$SKORV!.CBS", "SKORV.LCK"};

bool isTemporary(const std::string& name) {
  for (const char* temporary : kTemporaries) {
    if (name == temporary) return true;
  }
  return false;
}

// Every entry of the board: its bytes and its permission bits.
using BoardState = std::map<std::string, std::pair<std::string, fs::perms>>;

BoardState stateOf(const BoardDir& board) {
  BoardState state;
  for (const fs::directory_entry& entry : fs::directory_iterator(board.path)) {
    const std::string name = entry.path().filename().string();
    state[name] = {readFile(board, name).value_or("(not a file)"),
                   fs::symlink_status(entry.path()).permissions()};
  }
  return state;
}

void putState(const BoardDir& board, const BoardState& state) {
  for (const auto& [name, file] : state) {
    writeFile(board, name, file.first);
    fs::permissions(board.path / name, file.second);
  }
}

BoardState afterAGoodRunOn(const BoardState& before) {
  BoardDir board;
  putState(board, before);
  const FinishedRun run = runSkorvIn(board);
  EXPECT_EQ(run.status, exitedWith(0)) << dump(run.screen);
  return stateOf(board);
}

// The board as one good run left it, the reports and bulletins included; made once.
const BoardState& afterAGoodRun() {
  static const BoardState state = [] {
    BoardDir board;
    putBoard(board, largeRewritingBoard());
    return afterAGoodRunOn(stateOf(board));
  }();
  return state;
}

// The board is as `before`; temporaries are allowed only when `killed`.
::testing::AssertionResult unchanged(const BoardDir& board, const BoardState& before, bool killed) {
  BoardState now = stateOf(board);
  std::string differences;
  for (auto it = now.begin(); it != now.end();) {
    if (killed && isTemporary(it->first) && before.count(it->first) == 0) {
      it = now.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& [name, file] : before) {
    const auto found = now.find(name);
    if (found == now.end()) {
      differences += " " + name + " is gone;";
    } else if (found->second.first != file.first) {
      differences += " " + name + " holds other bytes;";
    } else if (found->second.second != file.second) {
      differences += " " + name + " has another mode;";
    }
  }
  for (const auto& entry : now) {
    if (before.count(entry.first) == 0) differences += " " + entry.first + " was made;";
  }
  if (differences.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the board changed:" << differences;
}

// What a case does to the board after the good run, before its own run; and how that run is made
// to stop. Each returns how the run ended and, for the file operations walked one by one, every
// such stop is checked.
struct Stop : test_support::NamedCase {
  std::function<void(const BoardDir&)> prepare;  // the board's change before the run, if any
  std::function<ExitStatus(const BoardDir&, std::string& screen)> run;
  ExitStatus ended;
  bool killed = false;
};

ExitStatus noTerminal(const BoardDir& board, std::string& screen) {
  const NoTerminalRun run = runWithoutTerminal(
      {.program = builtProgram("skorv"), .directory = board.path}, std::nullopt, kProgramTimeout);
  screen = run.out;
  return run.status;
}

ExitStatus inATerminal(const BoardDir& board, std::string& screen) {
  const FinishedRun run = runSkorvIn(board);
  screen = dump(run.screen);
  return run.status;
}

// Sends the signal once start-up has made every file and the title is shown.
std::function<ExitStatus(const BoardDir&, std::string&)> signalledInTheTitle(int signal) {
  return [signal](const BoardDir& board, std::string& screen) {
    auto session = skorvPastStartUp(board);
    if (!session) return ExitStatus{};
    EXPECT_TRUE(interruptWith(*session, signal));
    const ExitStatus status = waitForExit(*session, kProgramTimeout);
    screen = dump(snapshot(*session));
    return status;
  };
}

// Killed at the first write of the new user file to the disk, in the middle of the record loop
// over the large board.
ExitStatus killedInTheRecordLoop(const BoardDir& board, std::string& screen) {
  // The first write is the lock file's line, at start-up; the second the record loop's first.
  const Ended end = runToEnd(skorvUnderStrace(board, "pwrite64:signal=KILL:when=2"));
  screen = dump(end.screen);
  // The line the record loop begins under; the loop's own lines may not have reached the screen.
  EXPECT_TRUE(screenContains(end.screen, "WORKING")) << "not in the record loop\n" << screen;
  return end.status;
}

// A board node writes USER.CTL in place while the run stands still in its title.
ExitStatus userFileChangedMeanwhile(const BoardDir& board, std::string& screen) {
  auto session = skorvPastStartUp(board);
  if (!session) return ExitStatus{};
  kill(session->pid, SIGSTOP);
  {
    std::fstream userFile(board.path / kUserFile, std::ios::binary | std::ios::in | std::ios::out);
    userFile.seekp(134);
    userFile.put('!');
  }
  kill(session->pid, SIGCONT);
  const ExitStatus status = waitForExit(*session, kProgramTimeout);
  screen = dump(snapshot(*session));
  return status;
}

// After a good run: the violator it lowered is back at its level (a sysop's change), so that the
// next night lowers it again.
void aViolatorAtItsLevelAgain(const BoardDir& board) {
  std::string users = readFile(board, kUserFile).value();
  users[134] = 'm';
  writeFile(board, kUserFile, users);
}

void changeTheUserFile(const BoardDir& board) {
  std::string users = readFile(board, kUserFile).value();
  users[134] = '!';
  writeFile(board, kUserFile, users);
}

const Stop kStops[] = {
    {"NoTerminal", nullptr, noTerminal, exitedWith(1)},
    {"KilledDuringTheTitle", nullptr, signalledInTheTitle(SIGKILL), killedBy(SIGKILL), true},
    // A signal that ends the program removes the new files it had made, as a stop of its own does.
    {"TerminatedDuringTheTitle", nullptr, signalledInTheTitle(SIGTERM), exitedWith(128 + SIGTERM)},
    {"HungUpDuringTheTitle", nullptr, signalledInTheTitle(SIGHUP), exitedWith(128 + SIGHUP)},
    {"CtrlCDuringTheTitle", nullptr, signalledInTheTitle(SIGINT), exitedWith(255)},
    {"KilledInTheRecordLoop", nullptr, killedInTheRecordLoop, killedBy(SIGKILL), true},
    // A night that changes a level again meets the backup it cannot replace.
    {"ReadOnlyBackup",
     [](const BoardDir& b) {
       aViolatorAtItsLevelAgain(b);
       makeReadOnly(b, kBackup);
     },
     inATerminal, exitedWith(5)},
    {"SecondSpellingOfTheUserFile",
     [](const BoardDir& b) { writeFile(b, "user.ctl", "another board's file"); }, inATerminal,
     exitedWith(77)},
};

TABLE_TEST(SkorvStopped, LeavesTheBoardAsTheLastGoodRunDid, kStops) {
  const Stop& stop = GetParam();
  BoardDir board;
  putState(board, afterAGoodRun());
  if (stop.prepare) stop.prepare(board);
  const BoardState before = stateOf(board);
  std::string screen;
  EXPECT_EQ(stop.run(board, screen), stop.ended) << screen;
  EXPECT_TRUE(unchanged(board, before, stop.killed)) << screen;
}

// USER.CTL changed under the run: the board keeps the node's USER.CTL and everything else.
TEST(SkorvStopped, ByAChangedUserFileLeavesTheBoardWithTheNodesChange) {
  BoardDir board;
  putState(board, afterAGoodRun());
  BoardState expected = stateOf(board);
  std::string screen;
  EXPECT_EQ(userFileChangedMeanwhile(board, screen), exitedWith(76)) << screen;
  BoardDir changed;
  putState(changed, expected);
  changeTheUserFile(changed);
  EXPECT_TRUE(unchanged(board, stateOf(changed), false)) << screen;
}

// Memory that runs out (a limit on the address space, raised step by step until a run goes
// through) stops the run with "Runtime error 008" wherever it happens; once start-up has made its
// files, they are removed, as at any stop. The sanitizers' own memory needs a space no limit
// leaves them, so there the test has nothing to walk.
TEST(SkorvStopped, ByMemoryThatRanOutLeavesTheBoardAsTheLastGoodRunDid) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#endif
  constexpr long kFirstLimitKib = 4096;
  constexpr long kStepKib = 128;
  constexpr long kLastLimitKib = 65536;
  int stopsPastStartUp = 0;
  bool through = false;
  for (long limit = kFirstLimitKib; limit <= kLastLimitKib && !through; limit += kStepKib) {
    SCOPED_TRACE("address space limit " + std::to_string(limit) + " KiB");
    BoardDir board;
    putState(board, afterAGoodRun());
    const BoardState before = stateOf(board);
    const CreatedNames created(board.path);
    const Ended end =
        runToEnd({.program = "/bin/bash",
                  .arguments = {"-c", "ulimit -v " + std::to_string(limit) + " && exec \"$0\"",
                                builtProgram("skorv").string()},
                  .directory = board.path});
    through = end.status == exitedWith(0);
    if (end.status != exitedWith(skorv::kExitOutOfMemory)) continue;
    EXPECT_TRUE(screenContains(end.screen, "Runtime error 008 at allocate memory."))
        << dump(end.screen);
    EXPECT_TRUE(unchanged(board, before, false)) << dump(end.screen);
    if (created.includes(kLastFileOfStartUp)) ++stopsPastStartUp;
  }
  EXPECT_TRUE(through) << "no run went through under " << kLastLimitKib << " KiB";
  EXPECT_GT(stopsPastStartUp, 0) << "no limit stopped a run after its start-up";
}

// A file operation that fails, walked over every call of its kind in turn: each stop leaves the
// board as the good run did, until a run gets past the last call and ends well. The one exception
// is the sync of the directory after every file is in place: nothing can be undone there, the
// board is the new night's, and the run still says the disk failed.
struct FailedCalls : test_support::NamedCase {
  const char* injection;  // strace's inject= without when=
  int exitCode;
};

const FailedCalls kFailedCalls[] = {
    {"FullDiskAtEachWrite", "pwrite64:error=ENOSPC", 101},
    {"FullDiskAtEachSync", "fsync:error=ENOSPC", 101},
};

TABLE_TEST(SkorvFailing, AtEachCallLeavesTheBoardAsTheLastGoodRunDid, kFailedCalls) {
  const FailedCalls& failing = GetParam();
  constexpr int kMostCalls = 40;
  int stops = 0;
  bool past = false;
  // The first write is the lock file's line: a run that cannot write it goes on without it.
  const int first = std::string(failing.injection).rfind("pwrite64", 0) == 0 ? 2 : 1;
  for (int n = first; n <= kMostCalls && !past; ++n) {
    SCOPED_TRACE(std::string(failing.injection) + " at call " + std::to_string(n));
    BoardDir board;
    putState(board, afterAGoodRun());
    const BoardState before = stateOf(board);
    const Ended end = runToEnd(
        skorvUnderStrace(board, std::string(failing.injection) + ":when=" + std::to_string(n)));
    if (end.status == exitedWith(0)) {
      past = true;
      continue;
    }
    ++stops;
    EXPECT_EQ(end.status, exitedWith(failing.exitCode)) << dump(end.screen);
    if (screenContains(end.screen, "at sync directory.")) {
      static const BoardState afterASecondRun = afterAGoodRunOn(afterAGoodRun());
      EXPECT_TRUE(unchanged(board, afterASecondRun, false)) << dump(end.screen);
    } else {
      EXPECT_TRUE(unchanged(board, before, false)) << dump(end.screen);
    }
  }
  EXPECT_TRUE(past) << "more than " << kMostCalls << " calls";
  EXPECT_GT(stops, 0);
  std::printf("[ points   ] %s: %d stopped runs checked\n", failing.name, stops);
}

}  // namespace
}  // namespace e2e
