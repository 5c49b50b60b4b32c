// The line each run leaves in the system log, as syslog(3) sends it: the programs run with a
// datagram socket of the test's as their /dev/log (with_system_log), and the test reads what
// arrived there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/fault_board.h"
#include "tests/support/harness/no_terminal.h"
#include "tests/support/table_cases.h"

namespace e2e {
namespace {

constexpr int kCannotMakeTheLog = 125;  // with_system_log's own failure

// A datagram socket standing in for /dev/log.
struct SystemLog {
  BoardDir directory;
  std::string path = (directory.path / "log").string();
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);

  SystemLog() {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Any account may log, as through the system's /dev/log: a root run that took a board
    // account's identity too.
    EXPECT_EQ(chmod(directory.path.c_str(), 0755), 0);
    EXPECT_EQ(chmod(path.c_str(), 0666), 0);
  }
  ~SystemLog() { close(fd); }

  // Every datagram that arrived, in order. The program has ended: all it sent is queued.
  std::vector<std::string> received() const {
    std::vector<std::string> messages;
    char buffer[4096];
    for (;;) {
      const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n < 0) return messages;
      messages.emplace_back(buffer, static_cast<size_t>(n));
    }
  }

  ChildOptions running(const std::string& program, const BoardDir& board) const {
    return {.program = builtProgram("with_system_log"),
            .arguments = {path, builtProgram(program).string()},
            .directory = board.path};
  }
};

// Whether with_system_log can give a program a log of the test's here: it needs the right to make
// mount namespaces, and a root directory that is a mount point (not so in a chroot). Where it
// cannot, the tests of what reaches the log have nothing to read.
bool logCanBeMade() {
  static const bool canBeMade = [] {
    SystemLog log;
    BoardDir board;
    const NoTerminalRun probe = runWithoutTerminal({.program = builtProgram("with_system_log"),
                                                    .arguments = {log.path, "/bin/true"},
                                                    .directory = board.path},
                                                   std::nullopt, kProgramTimeout);
    return probe.error.empty() && probe.status == exitedWith(0);
  }();
  return canBeMade;
}

// The message part of a syslog(3) datagram: "<PRI>Mmm dd hh:mm:ss IDENT[PID]: MESSAGE".
struct LogEntry {
  int priority = -1;
  std::string identity;
  std::string message;
};

LogEntry parse(const std::string& datagram) {
  LogEntry entry;
  const size_t close = datagram.find('>');
  if (datagram.empty() || datagram[0] != '<' || close == std::string::npos) return entry;
  entry.priority = std::stoi(datagram.substr(1, close - 1));
  // After the 15 characters of the time stamp and a blank.
  const size_t identity = close + 1 + 16;
  const size_t pid = datagram.find('[', identity);
  const size_t colon = datagram.find("]: ", identity);
  if (pid == std::string::npos || colon == std::string::npos) return entry;
  entry.identity = datagram.substr(identity, pid - identity);
  entry.message = datagram.substr(colon + 3);
  return entry;
}

constexpr int kUserInfo = 8 + 6;
constexpr int kUserError = 8 + 3;

struct LoggedRun : test_support::NamedCase {
  void (*prepare)(const BoardDir& board);
  bool terminal;        // run in a terminal, else with none
  const char* program;  // "skorv", "install"
  const char* keys;     // for install, typed without a terminal
  int exitCode;
  int priority;
  const char* identity;
  const char* message;  // after the board directory and ": "; nullptr: nothing is logged
};

void rewriting(const BoardDir& board) {
  putBoard(board, rewritingBoard());
}

const LoggedRun kRuns[] = {
    {"AGoodRun", rewriting, true, "skorv", nullptr, 0, kUserInfo, "skorv",
     "complete: 6 users read, 1 over the ratio, 1 lowered, 1 back within it, 1 reinstated; "
     "USER.CTL replaced, the old one kept as USER.OLX"},
    {"ANightThatChangesNoLevel",
     [](const BoardDir& board) {
       const RewritingBoard b = rewritingBoard();
       putBoard(board, b);
       writeFile(board, kUserFile, b.newUsers);
     },
     true, "skorv", nullptr, 0, kUserInfo, "skorv",
     "complete: 6 users read, 0 over the ratio, 0 lowered, 0 back within it, 0 reinstated; no "
     "level changed: USER.CTL and USER.OLX kept as they were"},
    {"AReportTheAccountMayNotWrite",
     [](const BoardDir& board) {
       rewriting(board);
       writeFile(board, "SKORV.RPT", "last night's report");
       makeReadOnly(board, "SKORV.RPT");
     },
     true, "skorv", nullptr, 1, kUserError, "skorv",
     "stopped with exit code 1: ERROR OPEN REPORT FILE PLEASE CK AVAILABLE DISK SPACE: SKORV.RPT: "
     "it is read-only: it has no write permission bit"},
    // A report a root run of an older version left root's: the account's run (root acting as it)
    // may not replace it, and the line says whose it is.
    {"AReportLeftRoots",
     [](const BoardDir& board) {
       rewriting(board);
       for (const std::string& name : entries(board)) {
         EXPECT_EQ(chown((board.path / name).c_str(), 4242, 4242), 0);
       }
       EXPECT_EQ(chown(board.path.c_str(), 4242, 4242), 0);
       writeFile(board, "SKORV.RPT", "a report root's run left");
       EXPECT_EQ(chmod((board.path / "SKORV.RPT").c_str(), 0644), 0);
     },
     true, "skorv", nullptr, 1, kUserError, "skorv",
     "stopped with exit code 1: ERROR OPEN REPORT FILE PLEASE CK AVAILABLE DISK SPACE: SKORV.RPT: "
     "the account that runs it (user 4242) may not read and write it (owner 0, group 0, mode "
     "0644)"},
    {"AReadOnlySettingsFile",
     [](const BoardDir& board) {
       rewriting(board);
       makeReadOnly(board, kConfigFile);
     },
     true, "skorv", nullptr, 1, kUserError, "skorv",
     "stopped with exit code 1: Please run INSTALL first: SKORV.CFG: it is read-only: it has no "
     "write permission bit"},
    {"NoTerminal", rewriting, false, "skorv", nullptr, 1, kUserError, "skorv",
     "stopped with exit code 1: BGI Error: Graphics not initialized (use InitGraph)"},
    {"ReadOnlyBackup",
     [](const BoardDir& board) {
       rewriting(board);
       makeReadOnly(board, kBackup);
     },
     true, "skorv", nullptr, 5, kUserError, "skorv",
     "stopped with exit code 5: Runtime error 005 at erase USER.OLX. (it is read-only: it has no "
     "write permission bit)"},
    {"NoSettings", [](const BoardDir& board) { writeFile(board, kUserFile, ""); }, true, "skorv",
     nullptr, 1, kUserError, "skorv",
     "stopped with exit code 1: Please run INSTALL first: SKORV.CFG: there is no such file"},
    {"NoUserFile",
     [](const BoardDir& board) {
       rewriting(board);
       std::filesystem::remove(board.path / kUserFile);
     },
     true, "skorv", nullptr, 1, kUserError, "skorv",
     "stopped with exit code 1: Unable to locate USER.CTL file: USER.CTL: there is no such file"},
    {"AReadOnlyUserFile",
     [](const BoardDir& board) {
       rewriting(board);
       makeReadOnly(board, kUserFile);
     },
     true, "skorv", nullptr, 1, kUserError, "skorv",
     "stopped with exit code 1: Unable to locate USER.CTL file: USER.CTL: it is read-only: it has "
     "no write permission bit"},
    {"AUserFileThatIsADirectory",
     [](const BoardDir& board) {
       rewriting(board);
       std::filesystem::remove(board.path / kUserFile);
       std::filesystem::create_directory(board.path / kUserFile);
     },
     true, "skorv", nullptr, 1, kUserError, "skorv",
     "stopped with exit code 1: Unable to locate USER.CTL file: USER.CTL: it is a directory, not a "
     "file"},
    {"ASwapStoppedBetweenItsRenames",
     [](const BoardDir& board) {
       const RewritingBoard b = rewritingBoard();
       putBoard(board, b);
       std::filesystem::rename(board.path / kUserFile, board.path / kBackup);
       writeFile(board, kTemporary, b.newUsers);
     },
     true, "skorv", nullptr, 1, kUserError, "skorv",
     "stopped with exit code 1: Unable to locate USER.CTL file: USER.CTL is missing: a run was "
     "stopped between the renames of its swap, USER.OLX is the old user file and $$USER!.CTL the "
     "new one; mv -- '$$USER!.CTL' USER.CTL finishes it (mv USER.OLX USER.CTL undoes it)"},
    {"InstallWrites", [](const BoardDir&) {}, false, "install", "E", 0, kUserInfo, "skorv-install",
     "settings written to SKORV.cfg"},
    {"InstallAborted", [](const BoardDir&) {}, false, "install", "A", 0, 0, "", nullptr},
};

TABLE_TEST(SystemLogLine, IsOnePlainLineSayingHowTheRunEnded, kRuns) {
  if (!logCanBeMade()) GTEST_SKIP() << "with_system_log cannot make a log here";
  const LoggedRun& r = GetParam();
  SystemLog log;
  BoardDir board;
  r.prepare(board);
  ExitStatus status;
  std::string screen;
  if (r.terminal) {
    const Ended end = runToEnd(log.running(r.program, board));
    status = end.status;
    screen = dump(end.screen);
  } else {
    const NoTerminalRun run = runWithoutTerminal(
        log.running(r.program, board), r.keys ? std::optional<std::string>(r.keys) : std::nullopt,
        kProgramTimeout);
    ASSERT_EQ(run.error, "");
    status = run.status;
    screen = run.out;
  }
  if (status == exitedWith(kCannotMakeTheLog)) GTEST_SKIP() << screen;
  EXPECT_EQ(status, exitedWith(r.exitCode)) << screen;

  const std::vector<std::string> received = log.received();
  if (r.message == nullptr) {
    EXPECT_TRUE(received.empty()) << received.front();
    return;
  }
  ASSERT_EQ(received.size(), 1u) << screen;
  const LogEntry entry = parse(received.front());
  EXPECT_EQ(entry.priority, r.priority) << received.front();
  EXPECT_EQ(entry.identity, r.identity) << received.front();
  EXPECT_EQ(entry.message, board.path.string() + ": " + r.message);
  for (const char c : received.front()) {
    EXPECT_TRUE(c >= ' ' && c <= '~') << "byte " << static_cast<int>(static_cast<uint8_t>(c));
  }
}

// Without a terminal a stop's line also goes to standard error, for cron's mail, tagged as the
// log has it.
TEST(SystemLogLine, OfAStopAlsoGoesToStandardErrorWithoutATerminal) {
  if (!logCanBeMade()) GTEST_SKIP() << "with_system_log cannot make a log here";
  SystemLog log;
  BoardDir board;
  rewriting(board);
  const NoTerminalRun run =
      runWithoutTerminal(log.running("skorv", board), std::nullopt, kProgramTimeout);
  ASSERT_EQ(run.error, "");
  if (run.status == exitedWith(kCannotMakeTheLog)) GTEST_SKIP() << run.err;
  EXPECT_EQ(run.status, exitedWith(1));
  const std::string expected = "]: " + board.path.string() +
                               ": stopped with exit code 1: BGI Error: Graphics not initialized "
                               "(use InitGraph)\n";
  EXPECT_EQ(run.err.rfind("skorv[", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
  EXPECT_EQ(log.received().size(), 1u);
}

// A standard error whose reader is gone (a closed pipe) neither ends the program before its line
// reaches the log nor changes its exit code.
TEST(SystemLogLine, ReachesTheLogWhenStandardErrorIsAClosedPipe) {
  if (!logCanBeMade()) GTEST_SKIP() << "with_system_log cannot make a log here";
  SystemLog log;
  BoardDir board;
  rewriting(board);
  ChildOptions options = log.running("skorv", board);
  // The process substitution's reader ends at once, and bash waits for it before the exec.
  options.arguments.insert(
      options.arguments.begin(),
      {"-c", "exec 2> >(:); wait $!; exec \"$0\" \"$@\"", options.program.string()});
  options.program = "/bin/bash";
  const NoTerminalRun run = runWithoutTerminal(options, std::nullopt, kProgramTimeout);
  ASSERT_EQ(run.error, "");
  if (run.status == exitedWith(kCannotMakeTheLog)) GTEST_SKIP() << run.out;
  EXPECT_EQ(run.status, exitedWith(1)) << run.out;
  const std::vector<std::string> received = log.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(parse(received.front()).message,
            board.path.string() +
                ": stopped with exit code 1: BGI Error: Graphics not initialized (use InitGraph)");
}

// A signal that ends the run (the timer's stop, a hang-up) still leaves its line, and says that
// nothing was replaced.
TEST(SystemLogLine, OfARunEndedByASignalSaysSo) {
  if (!logCanBeMade()) GTEST_SKIP() << "with_system_log cannot make a log here";
  for (const auto& [signal, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGHUP, "SIGHUP"}}) {
    SCOPED_TRACE(name);
    SystemLog log;
    BoardDir board;
    rewriting(board);
    auto session = skorvPastStartUp(board, log.running("skorv", board));
    ASSERT_TRUE(session);
    ASSERT_EQ(kill(session->pid, signal), 0);
    const ExitStatus status = waitForExit(*session, kProgramTimeout);
    if (status == exitedWith(kCannotMakeTheLog)) GTEST_SKIP() << dump(snapshot(*session));
    EXPECT_EQ(status, exitedWith(128 + signal));
    const std::vector<std::string> received = log.received();
    ASSERT_EQ(received.size(), 1u);
    const LogEntry entry = parse(received.front());
    EXPECT_EQ(entry.priority, kUserError);
    EXPECT_EQ(entry.message, board.path.string() + ": stopped with exit code " +
                                 std::to_string(128 + signal) + ": ended by " + name +
                                 "; nothing was replaced");
  }
}

// A logger that stops reading (its queue full) does not hold the program: the line is dropped
// after a short wait, and standard error says so with the line.
TEST(SystemLogLine, ThatTheLoggerDoesNotTakeIsDroppedAndSaidOnStandardError) {
  if (!logCanBeMade()) GTEST_SKIP() << "with_system_log cannot make a log here";
  SystemLog log;
  const int filler = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(filler, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", log.path.c_str());
  ASSERT_EQ(connect(filler, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const std::string datagram(512, 'x');
  size_t queued = 0;
  while (send(filler, datagram.data(), datagram.size(), MSG_DONTWAIT) > 0) ++queued;
  ASSERT_GT(queued, 0u);
  BoardDir board;
  const NoTerminalRun run = runWithoutTerminal(log.running("install", board), "E", kProgramTimeout);
  close(filler);
  ASSERT_EQ(run.error, "");
  if (run.status == exitedWith(kCannotMakeTheLog)) GTEST_SKIP() << run.err;
  EXPECT_EQ(run.status, exitedWith(0));
  EXPECT_NE(run.err.find("skorv-install: the system log took no line within 2 seconds; it was: " +
                         board.path.string() + ": settings written to SKORV.cfg"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(log.received().size(), queued) << "the program's line was queued after all";
}

}  // namespace
}  // namespace e2e
