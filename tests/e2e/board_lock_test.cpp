// One run at a time on a board, through whatever view of it: a FUSE view (bindfs) and a bind mount
// of the board on this host, a lock file left by a run killed outright or by a run the host cannot
// judge, a board directory its account may search but not read, and a lock file taken from a
// run while it holds the board. Each row runs the real programs and checks the user file, what
// the refused run left, the exit code and the lines.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include "tests/e2e/fault_board.h"
#include "tests/e2e/skorv_run.h"
#include "tests/support/harness/no_terminal.h"
#include "tests/support/table_cases.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr char kLockFile[] = "SKORV.LCK";
constexpr char kBusy[] = "Another run of SKORV or INSTALL holds this directory: nothing was done";
constexpr char kLost[] = "SKORV.LCK is no longer this run's own: nothing was replaced";
constexpr char kClosed[] =
    "This directory cannot be read, so no lock can be taken: nothing was done";
constexpr uid_t kBoardOwner = 4242;
constexpr gid_t kBoardGroup = 4243;

// A second path to the board, made by `mount`, undone at the end.
struct BoardView {
  BoardDir mountPoint;
  fs::path path;
  std::string skipReason;

  BoardView(const BoardDir& board,
            const std::function<std::string(const fs::path& board, const fs::path& view)>& mount) {
    if (geteuid() != 0) {
      skipReason = "mounting a view of the board needs root";
      return;
    }
    skipReason = mount(board.path, mountPoint.path);
    if (skipReason.empty()) path = mountPoint.path;
  }
  ~BoardView() {
    if (!path.empty()) umount2(path.c_str(), MNT_DETACH);
  }
  BoardView(const BoardView&) = delete;
  BoardView& operator=(const BoardView&) = delete;
};

// A bindfs FUSE view: its own file system, whose flock is not the board directory's.
std::string fuseView(const fs::path& board, const fs::path& view) {
  if (access("/dev/fuse", R_OK | W_OK) != 0 || access("/usr/bin/bindfs", X_OK) != 0) {
    return "no /dev/fuse or bindfs (scripts/packages lists it)";
  }
  const std::string command = "/usr/bin/bindfs '" + board.string() + "' '" + view.string() + "'";
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "bindfs did not mount the view";
    return "bindfs failed";
  }
  return "";
}

std::string bindMount(const fs::path& board, const fs::path& view) {
  if (mount(board.c_str(), view.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    ADD_FAILURE() << "the bind mount failed: " << std::strerror(errno);
    return "mount failed";
  }
  return "";
}

struct ViewCase : test_support::NamedCase {
  std::string (*mount)(const fs::path& board, const fs::path& view);
};

const ViewCase kViews[] = {{"FuseView", fuseView}, {"BindMount", bindMount}};

::testing::AssertionResult says(const std::string& out, const std::string& line) {
  if (out.find(line) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no line \"" << line << "\" in:\n" << out;
}

// The line naming the holder: "SKORV.LCK: skorv 1234 on host ...".
std::string holderNamed(pid_t pid) {
  return std::string(kLockFile) + ": skorv " + std::to_string(pid) + " on host ";
}

// A rewriting run holds the board through its own path, stopped where it stands; skorv and
// install's E through the other view are refused, touching nothing; the first then completes.
TABLE_TEST(BoardViews, ASecondViewOfTheBoardIsKeptOut, kViews) {
  const RewritingBoard b = rewritingBoard();
  BoardDir board;
  putBoard(board, b);
  BoardView view(board, GetParam().mount);
  if (!view.skipReason.empty()) GTEST_SKIP() << view.skipReason;
  auto first = skorvPastStartUp(board);
  ASSERT_TRUE(first);
  ASSERT_EQ(kill(first->pid, SIGSTOP), 0);
  const auto during = directoryState(board.path);
  ASSERT_EQ(during.count(kLockFile), 1u);

  for (const char* program : {"skorv", "install"}) {
    SCOPED_TRACE(program);
    const NoTerminalRun second = runWithoutTerminal(
        {.program = builtProgram(program), .directory = view.path}, "E", kProgramTimeout);
    ASSERT_EQ(second.error, "");
    EXPECT_EQ(second.status, exitedWith(75));
    EXPECT_TRUE(says(second.out, kBusy));
    EXPECT_TRUE(says(second.out, holderNamed(first->pid)));
    EXPECT_TRUE(says(second.out, "; remove it if that run is no longer running"));
  }
  EXPECT_EQ(directoryState(board.path), during);

  ASSERT_EQ(kill(first->pid, SIGCONT), 0);
  EXPECT_EQ(waitForExit(*first, kProgramTimeout), exitedWith(0));
  EXPECT_TRUE(userFileReplaced(board, b));
  EXPECT_FALSE(fs::exists(board.path / kLockFile));
}

// The line a real run wrote in its lock file, taken while it held the board; the run is then
// killed outright, leaving its lock file, its temporaries and the board as they were.
struct KilledRun {
  std::string line;
  pid_t pid = 0;
};

KilledRun killedRun(const BoardDir& board) {
  KilledRun killed;
  auto run = skorvPastStartUp(board);
  if (!run) return killed;
  killed.pid = run->pid;
  killed.line = readFile(board, kLockFile).value_or("");
  kill(run->pid, SIGKILL);
  EXPECT_EQ(waitForExit(*run, kProgramTimeout), killedBy(SIGKILL));
  return killed;
}

// The line with one "key=value" word given another value.
std::string withField(std::string line, const std::string& key, const std::string& value) {
  const size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) {
    ADD_FAILURE() << "no " << key << " in " << line;
    return line;
  }
  const size_t from = at + key.size() + 2;
  const size_t end = line.find_first_of(" \n", from);
  return line.replace(from, end - from, value);
}

// This test's own process start time (field 22 of /proc/self/stat).
std::string ownStartTime() {
  std::ifstream in("/proc/self/stat");
  std::string whole;
  std::getline(in, whole);
  std::istringstream fields(whole.substr(whole.rfind(')') + 2));
  std::string field;
  for (int n = 3; n <= 22; ++n) fields >> field;
  return field;
}

struct LeftLock : test_support::NamedCase {
  // The lock file's bytes, made from a killed run's line.
  std::function<std::string(const KilledRun&)> lockFile;
  bool stale;              // the next run takes it as stale and completes
  const char* secondLine;  // what the refused run's second line begins with ("" for the holder)
};

const LeftLock kLeftLocks[] = {
    {"AKilledRunsOwn", [](const KilledRun& k) { return k.line; }, true, ""},
    {"ALivePidUsedAgain",
     [](const KilledRun& k) {
       return withField(withField(k.line, "pid", std::to_string(getpid())), "started", "1");
     },
     true, ""},
    {"ALiveRunOnThisMachine",
     [](const KilledRun& k) {
       return withField(withField(k.line, "pid", std::to_string(getpid())), "started",
                        ownStartTime());
     },
     false, ""},
    {"AnotherMachines",
     [](const KilledRun& k) {
       return withField(k.line, "machine", "0123456789abcdef0123456789abcdef");
     },
     false, ""},
    {"AnotherBootsOfThisMachine",
     [](const KilledRun& k) {
       return withField(k.line, "boot", "00000000-0000-0000-0000-000000000000");
     },
     false, ""},
    {"TheOtherSystems", [](const KilledRun& k) { return withField(k.line, "system", "windows"); },
     false, ""},
    {"Malformed", [](const KilledRun&) { return std::string("a lock of some other tool\n"); },
     false, "SKORV.LCK names no run; remove it if no run of SKORV or INSTALL is running"},
    {"Empty", [](const KilledRun&) { return std::string(); }, false,
     "SKORV.LCK names no run; remove it if no run of SKORV or INSTALL is running"},
};

// A lock file left on the board: one this host can tell is of a run that is gone is removed and
// the next run completes, leaving none; any other keeps both programs out, the board untouched.
TABLE_TEST(LeftLockFile, IsJudgedByTheRunItNames, kLeftLocks) {
  const LeftLock& c = GetParam();
  const RewritingBoard b = rewritingBoard();
  BoardDir board;
  putBoard(board, b);
  const KilledRun killed = killedRun(board);
  ASSERT_NE(killed.line, "");
  ASSERT_TRUE(userFileIsWhole(board, b));
  const std::string lock = c.lockFile(killed);
  writeFile(board, kLockFile, lock);

  if (c.stale) {
    const FinishedRun run = runSkorvIn(board);
    EXPECT_EQ(run.status, exitedWith(0)) << dump(run.screen);
    EXPECT_TRUE(userFileReplaced(board, b));
    EXPECT_FALSE(fs::exists(board.path / kLockFile));
    return;
  }
  const auto before = directoryState(board.path);
  for (const char* program : {"skorv", "install"}) {
    SCOPED_TRACE(program);
    const NoTerminalRun run = runWithoutTerminal(
        {.program = builtProgram(program), .directory = board.path}, "E", kProgramTimeout);
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.status, exitedWith(75));
    EXPECT_TRUE(says(run.out, kBusy));
    if (*c.secondLine != '\0') {
      EXPECT_TRUE(says(run.out, c.secondLine));
    } else {
      const std::string pid = lock.substr(lock.find("pid=") + 4);
      EXPECT_TRUE(says(run.out, holderNamed(std::stoi(pid))));
    }
  }
  EXPECT_EQ(directoryState(board.path), before);
  EXPECT_TRUE(userFileIsWhole(board, b));
}

// Something other than a file under the lock file's name cannot be read: both programs stay out.
TEST(BoardLock, ALockFileThatCannotBeReadKeepsBothProgramsOut) {
  const RewritingBoard b = rewritingBoard();
  BoardDir board;
  putBoard(board, b);
  fs::create_directory(board.path / kLockFile);
  const auto before = directoryState(board.path);
  for (const char* program : {"skorv", "install"}) {
    SCOPED_TRACE(program);
    const NoTerminalRun run = runWithoutTerminal(
        {.program = builtProgram(program), .directory = board.path}, "E", kProgramTimeout);
    EXPECT_EQ(run.status, exitedWith(75));
    EXPECT_TRUE(says(run.out, kBusy));
    EXPECT_TRUE(says(run.out, "SKORV.LCK cannot be read; remove it if no run"));
  }
  EXPECT_EQ(directoryState(board.path), before);
}

// A board directory its account may search but not read (mode 0311) cannot be locked: its
// entries cannot be listed, so neither another run's lock of it nor a second spelling of a
// board file would be seen. Both programs stop before anything, with their own line.
TEST(BoardLock, ADirectoryItsAccountCannotReadIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "a run as the board's account needs root";
  const RewritingBoard b = rewritingBoard();
  BoardDir board;
  putBoard(board, b);
  for (const std::string& name : entries(board)) {
    ASSERT_EQ(lchown((board.path / name).c_str(), kBoardOwner, kBoardGroup), 0) << name;
  }
  ASSERT_EQ(chown(board.path.c_str(), kBoardOwner, kBoardGroup), 0);
  ASSERT_EQ(chmod(board.path.c_str(), 0311), 0);
  const auto before = directoryState(board.path);
  for (const char* program : {"skorv", "install"}) {
    SCOPED_TRACE(program);
    const NoTerminalRun run =
        runWithoutTerminal({.program = "/usr/bin/setpriv",
                            .arguments = {"--reuid=" + std::to_string(kBoardOwner),
                                          "--regid=" + std::to_string(kBoardGroup),
                                          "--clear-groups", "--", builtProgram(program).string()},
                            .directory = board.path},
                           "E", kProgramTimeout);
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.status, exitedWith(75));
    EXPECT_TRUE(says(run.out, kClosed));
  }
  EXPECT_EQ(directoryState(board.path), before);
  EXPECT_TRUE(holds(board, kUserFile, b.users));
  ASSERT_EQ(chmod(board.path.c_str(), 0700), 0);
}

struct Taking : test_support::NamedCase {
  void (*take)(const BoardDir& board);
};

const Taking kTakings[] = {
    // Another file in its place, with the very same line: not this run's file.
    {"ReplacedByACopy",
     [](const BoardDir& board) {
       const std::string line = readFile(board, kLockFile).value_or("");
       writeFile(board, "SKORV.NEW", line);
       fs::rename(board.path / "SKORV.NEW", board.path / kLockFile);
     }},
    // The same file, another run's line written into it.
    {"RewrittenInPlace",
     [](const BoardDir& board) {
       std::fstream file(board.path / kLockFile, std::ios::binary | std::ios::in | std::ios::out);
       file.write("install 1 ", 10);
     }},
    {"Removed", [](const BoardDir& board) { fs::remove(board.path / kLockFile); }},
};

// The lock file is taken from a run while it holds the board: the run renames nothing, drops its
// new files and ends with 75.
TABLE_TEST(LostLockFile, LeavesTheRunRenamingNothing, kTakings) {
  const RewritingBoard b = rewritingBoard();
  BoardDir board;
  putBoard(board, b);
  auto run = skorvPastStartUp(board);
  ASSERT_TRUE(run);
  ASSERT_EQ(kill(run->pid, SIGSTOP), 0);
  GetParam().take(board);
  ASSERT_EQ(kill(run->pid, SIGCONT), 0);
  EXPECT_EQ(waitForExit(*run, kProgramTimeout), exitedWith(75));
  EXPECT_TRUE(screenContains(snapshot(*run), kLost)) << dump(snapshot(*run));
  EXPECT_TRUE(holds(board, kUserFile, b.users));
  EXPECT_TRUE(holds(board, kBackup, b.oldBackup));
  EXPECT_TRUE(holds(board, kConfigFile, b.config));
  EXPECT_FALSE(fs::exists(board.path / kTemporary));
  for (const char* output : {"SKORV.RPT", "SKORVOFF.RPT", "$$SKORV!.RPT", "$$SKOFF!.RPT"}) {
    EXPECT_FALSE(fs::exists(board.path / output)) << output;
  }
}

// The process whose parent is `parent`, once there is one; 0 at the deadline.
pid_t childOf(pid_t parent) {
  for (int turn = 0; turn < 3000; ++turn) {
    for (const fs::directory_entry& process : fs::directory_iterator("/proc")) {
      const std::string name = process.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream in(process.path() / "stat");
      std::string whole;
      if (!std::getline(in, whole) || whole.rfind(')') == std::string::npos) continue;
      std::istringstream fields(whole.substr(whole.rfind(')') + 2));
      char state = 0;
      pid_t ppid = 0;
      fields >> state >> ppid;
      if (ppid == parent) return std::stoi(name);
    }
    usleep(10'000);
  }
  return 0;
}

// The process stands stopped (by a signal, or so under its tracer).
// True once strace's log says the traced process stopped for the SIGSTOP it was given: a process
// under strace also stands in a tracing stop at every call it makes, which its state cannot tell
// from this one.
bool waitUntilStopped(const fs::path& straceLog) {
  for (int turn = 0; turn < 3000; ++turn) {
    std::ifstream in(straceLog);
    const std::string logged((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    if (logged.find("--- stopped by SIGSTOP ---") != std::string::npos) return true;
    usleep(10'000);
  }
  return false;
}

// install's E stands still at its first sync (the new settings, written, not yet in place) while
// its lock file is replaced: SKORV.cfg stays as it was, the new file is removed, exit 75.
TEST(LostLockFile, LeavesInstallWritingNothing) {
  const std::string before = configBytes(rewritingConfig());
  BoardDir board;
  writeFile(board, kConfigFile, before);
  const BoardDir logs;
  const fs::path straceLog = logs.path / "strace.log";
  PtyStart start =
      startPty(underStrace("install", board, "fsync:signal=STOP:when=1", straceLog, "fsync"));
  ASSERT_TRUE(start.session) << start.error;
  PtySession& session = *start.session;
  ASSERT_TRUE(waitForText(session, "CHOOSE OPTION TO CHANGE", kProgramTimeout));
  const pid_t install = childOf(session.pid);
  ASSERT_NE(install, 0);
  ASSERT_TRUE(sendKeys(session, "1E"));
  ASSERT_TRUE(waitUntilStopped(straceLog));
  const std::string line = readFile(board, kLockFile).value_or("");
  ASSERT_NE(line, "");
  writeFile(board, "SKORV.NEW", line);
  fs::rename(board.path / "SKORV.NEW", board.path / kLockFile);
  ASSERT_EQ(kill(install, SIGCONT), 0);
  EXPECT_EQ(waitForExit(session, kProgramTimeout), exitedWith(75));
  // In install's window, which wraps the line's end.
  EXPECT_TRUE(screenContains(snapshot(session), "SKORV.LCK is no longer this run's own"))
      << dump(snapshot(session));
  EXPECT_TRUE(holds(board, kConfigFile, before));
  EXPECT_EQ(entries(board), (std::vector<std::string>{kConfigFile, kLockFile}));
}

}  // namespace
}  // namespace e2e
