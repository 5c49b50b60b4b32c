// What the fault tests share: a board whose run touches every file skorv writes, the one rule a
// user file must obey at every instant, a run of a program in a pseudo-terminal to its end, the
// terminal's state after it, and a small file system to fill.
#pragma once

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/harness/board_dir.h"
#include "tests/support/harness/board_records.h"
#include "tests/support/harness/pty_session.h"

namespace e2e {

inline constexpr char kUserFile[] = "USER.CTL";
inline constexpr char kBackup[] = "USER.OLX";
inline constexpr char kTemporary[] = "$$USER!.CTL";
inline constexpr char kConfigFile[] = "SKORV.CFG";

// Both automatic modes and the bulletins on. The users: a violator who is lowered to 'X', a held
// user back within the ratio who is raised to 'm', a held user without uploads who stays, an
// exempt user, a record out of evaluation and a user within the ratio. An earlier run's backup
// lies beside them, so the run erases it.
struct RewritingBoard {
  std::string config;
  std::string users;     // USER.CTL before the run
  std::string newUsers;  // USER.CTL after a complete run: two level bytes changed
  std::string oldBackup;
};

// Both automatic modes and the bulletins on; violators held at 'X', reinstated users back to 'm'.
inline ConfigFields rewritingConfig() {
  return {.ratioKind = 'F',
          .ratioLimit = 3,
          .autoDowngrade = 1,
          .createBulletin = 1,
          .bulletinLevel = 'X',
          .autoUpgrade = 1,
          .downgradeLevel = 'Y',
          .reinstateLevel = 'm',
          .exemptLevel = 'B'};
}

inline RewritingBoard rewritingBoard() {
  RewritingBoard b;
  b.config = configBytes(rewritingConfig());
  const std::vector<UserFields> users = {
      {.userName = "LEECHER", .accessLevel = 'm', .filesUploaded = 1, .filesDownloaded = 20},
      {.userName = "RETURNED", .accessLevel = 'X', .filesUploaded = 5, .filesDownloaded = 10},
      {.userName = "STILL HELD", .accessLevel = 'X', .filesDownloaded = 9},
      {.userName = "SYSOP", .accessLevel = 'A', .filesDownloaded = 900},
      {.statusByte = 1, .userName = "DELETED", .accessLevel = 'm', .filesDownloaded = 50},
      {.userName = "NEWCOMER", .accessLevel = 'm', .filesUploaded = 1, .filesDownloaded = 2},
  };
  for (const UserFields& user : users) b.users += userBytes(user);
  b.newUsers = b.users;
  b.newUsers[0 * kUserSize + 134] = 'X';  // the violator, lowered
  b.newUsers[1 * kUserSize + 134] = 'm';  // the returned user, raised
  b.oldBackup = userBytes({.userName = "FROM AN EARLIER RUN", .accessLevel = 'q'});
  return b;
}

// The rewriting board 400 times over (2400 records, 422,400 bytes): larger than the file layer's
// read-ahead and write buffer, so that the record loop reads USER.CTL more than once and writes
// the new user file to the disk before it ends. A signal at its second read, or a kill at its
// first write, arrives in the middle of the loop.
inline RewritingBoard largeRewritingBoard() {
  RewritingBoard b = rewritingBoard();
  const std::string original = b.users;
  const std::string changed = b.newUsers;
  constexpr int kCopies = 400;
  b.users.clear();
  b.newUsers.clear();
  for (int i = 0; i < kCopies; ++i) {
    b.users += original;
    b.newUsers += changed;
  }
  return b;
}

inline void putBoard(const BoardDir& board, const RewritingBoard& b) {
  writeFile(board, kConfigFile, b.config);
  writeFile(board, kUserFile, b.users);
  writeFile(board, kBackup, b.oldBackup);
}

// The file's bytes; nullopt when there is no such file or a directory stands in its place.
inline std::optional<std::string> fileBytes(const BoardDir& board, const std::string& name) {
  if (std::filesystem::is_directory(board.path / name)) return std::nullopt;
  return readFile(board, name);
}

// The file holds exactly these bytes (nullopt: there is no such file). A mismatch is told by
// sizes, not by printing both.
inline ::testing::AssertionResult holds(const BoardDir& board, const std::string& name,
                                        const std::optional<std::string>& expected) {
  const std::optional<std::string> actual = fileBytes(board, name);
  if (actual == expected) return ::testing::AssertionSuccess();
  auto size = [](const std::optional<std::string>& f) {
    return f ? std::to_string(f->size()) + " bytes" : std::string("no file");
  };
  return ::testing::AssertionFailure() << name << " holds " << size(actual) << " other than the "
                                       << size(expected) << " expected";
}

// The whole user file survives: USER.CTL is as it was; or it is the complete new file and
// USER.OLX the old one; or, between the two renames, USER.OLX is the old file and $$USER!.CTL
// the complete new one.
inline ::testing::AssertionResult userFileIsWhole(const BoardDir& board, const RewritingBoard& b) {
  const std::optional<std::string> ctl = fileBytes(board, kUserFile);
  const std::optional<std::string> olx = fileBytes(board, kBackup);
  const std::optional<std::string> tmp = fileBytes(board, kTemporary);
  if (ctl == b.users) return ::testing::AssertionSuccess();
  if (ctl == b.newUsers && olx == b.users) return ::testing::AssertionSuccess();
  if (!ctl && olx == b.users && tmp == b.newUsers) return ::testing::AssertionSuccess();
  auto describe = [&](const std::optional<std::string>& f) {
    if (!f) return std::string("absent");
    if (*f == b.users) return std::string("the old user file");
    if (*f == b.newUsers) return std::string("the new user file");
    if (*f == b.oldBackup) return std::string("the earlier backup");
    return std::to_string(f->size()) + " other bytes";
  };
  return ::testing::AssertionFailure()
         << "the user file is lost: USER.CTL " << describe(ctl) << ", USER.OLX " << describe(olx)
         << ", $$USER!.CTL " << describe(tmp);
}

// The run completed: the new user file in place, the old one its backup, no temporary file.
inline ::testing::AssertionResult userFileReplaced(const BoardDir& board, const RewritingBoard& b) {
  if (fileBytes(board, kUserFile) == b.newUsers && fileBytes(board, kBackup) == b.users &&
      !std::filesystem::exists(board.path / kTemporary)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "not the state of a complete run";
}

struct Ended {
  ExitStatus status;
  ScreenSnapshot screen;
  std::string output;  // every byte written to the terminal
  termios mode{};      // the terminal's mode after the end
  bool modeRead = false;
};

// Waits for the program of the session to end (or the timeout) and takes what it left.
inline Ended finish(PtySession& session) {
  Ended end;
  end.status = waitForExit(session, kProgramTimeout);
  end.screen = snapshot(session);
  end.output = session.output;
  end.modeRead = tcgetattr(session.master, &end.mode) == 0;
  return end;
}

// Runs the program in a new pseudo-terminal until it ends (or the timeout).
inline Ended runToEnd(const ChildOptions& options) {
  PtyStart start = startPty(options);
  if (!start.session) {
    ADD_FAILURE() << start.error;
    return {};
  }
  return finish(*start.session);
}

// A program run under strace with one injection ("fsync:error=EIO:when=1"); strace's own record
// of the calls (of `traced`, when given) goes to `log`. The leak checker of a sanitizer build
// cannot work in a traced process and is switched off there.
inline ChildOptions underStrace(const std::string& program, const BoardDir& board,
                                const std::string& injection, const std::string& log = "/dev/null",
                                const std::string& traced = "") {
  std::vector<std::string> arguments = {"-f", "-o", log, "-e", "inject=" + injection};
  if (!traced.empty()) {
    arguments.push_back("-e");
    arguments.push_back("trace=" + traced);
  }
  arguments.push_back(builtProgram(program).string());
  std::string asanOptions = "ASAN_OPTIONS=";
  if (const char* inherited = std::getenv("ASAN_OPTIONS"); inherited != nullptr && *inherited) {
    asanOptions.append(inherited).append(":");
  }
  asanOptions.append("detect_leaks=0");
  return {.program = "/usr/bin/strace",
          .arguments = arguments,
          .directory = board.path,
          .environment = {asanOptions}};
}

inline ChildOptions skorvUnderStrace(const BoardDir& board, const std::string& injection,
                                     const std::string& log = "/dev/null",
                                     const std::string& traced = "") {
  return underStrace("skorv", board, injection, log, traced);
}

// The row holding the failed-operation stop's line with this error number (wherever the window
// put it in the row), or 0.
inline int runtimeErrorRow(const ScreenSnapshot& snap, int error) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "Runtime error %03d at ", error);
  for (int row = 1; row <= kRows; ++row) {
    const std::string text = rowText(snap, row);
    const size_t at = text.find(prefix);
    if (at != std::string::npos && text.find_first_not_of(' ') == at && text.back() == '.') {
      return row;
    }
  }
  return 0;
}

// The new SKORVOFF.RPT is the last file of start-up: once it is there, the run has opened USER.CTL
// and made every file it writes, and goes on to its title.
inline constexpr char kLastFileOfStartUp[] = "$$SKOFF!.RPT";

// skorv started in a pseudo-terminal on the board (as `options` start it) and pumped until its
// start-up is over: it is then in its title. Null, the test failed, when it did not start or never
// got there.
inline std::unique_ptr<PtySession> skorvPastStartUp(const BoardDir& board,
                                                    const ChildOptions& options) {
  PtyStart start = startPty(options);
  if (!start.session) {
    ADD_FAILURE() << start.error;
    return nullptr;
  }
  for (int turn = 0; turn < 2000; ++turn) {
    if (std::filesystem::exists(board.path / kLastFileOfStartUp)) return std::move(start.session);
    pump(*start.session, Milliseconds(10));
  }
  ADD_FAILURE() << kLastFileOfStartUp << " never appeared\n" << dump(snapshot(*start.session));
  return nullptr;
}
inline std::unique_ptr<PtySession> skorvPastStartUp(const BoardDir& board) {
  return skorvPastStartUp(board, {.program = builtProgram("skorv"), .directory = board.path});
}

// Interrupts the program of the session: Ctrl-C typed at its terminal for SIGINT, else the signal
// sent to it.
inline ::testing::AssertionResult interruptWith(PtySession& session, int signal) {
  if (signal == SIGINT) return sendKeys(session, "\x03");
  if (kill(session.pid, signal) != 0) {
    return ::testing::AssertionFailure() << "kill: " << std::strerror(errno);
  }
  return ::testing::AssertionSuccess();
}

// The program ended as the interruption ends it: Ctrl-C with exit code 255 and "^C" on the row
// above the cursor, where the cursor stood; any other signal with 128 plus its number, or by the
// signal itself.
inline ::testing::AssertionResult endedBy(const Ended& end, int signal) {
  if (signal != SIGINT) {
    if (end.status == exitedWith(128 + signal) || end.status == killedBy(signal)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "ended with " << describe(end.status);
  }
  if (end.status != exitedWith(255)) {
    return ::testing::AssertionFailure() << "ended with " << describe(end.status);
  }
  if (end.screen.cursorRow < 2 ||
      rowText(end.screen, end.screen.cursorRow - 1).find("^C") == std::string::npos) {
    return ::testing::AssertionFailure() << "no ^C above the cursor\n" << dump(end.screen);
  }
  return ::testing::AssertionSuccess();
}

// The terminal is cooked again, and the last attribute change the program sent was a reset.
inline ::testing::AssertionResult terminalRestored(const Ended& end) {
  if (!end.modeRead) return ::testing::AssertionFailure() << "the terminal's mode cannot be read";
  if ((end.mode.c_lflag & ICANON) == 0 || (end.mode.c_lflag & ECHO) == 0) {
    return ::testing::AssertionFailure() << "ICANON or ECHO still off";
  }
  size_t lastSgr = std::string::npos;
  for (size_t at = end.output.find("\x1b["); at != std::string::npos;
       at = end.output.find("\x1b[", at + 1)) {
    size_t final = at + 2;
    while (
        final < end.output.size() &&
        (std::isdigit(static_cast<unsigned char>(end.output[final])) || end.output[final] == ';')) {
      ++final;
    }
    if (final < end.output.size() && end.output[final] == 'm') lastSgr = at;
  }
  if (lastSgr == std::string::npos) return ::testing::AssertionFailure() << "no SGR at all";
  const std::string sgr = end.output.substr(lastSgr, end.output.find('m', lastSgr) - lastSgr + 1);
  if (sgr != "\x1b[0m" && sgr != "\x1b[m") {
    return ::testing::AssertionFailure() << "the last SGR is not a reset but ESC" << sgr.substr(1);
  }
  return ::testing::AssertionSuccess();
}

// A tmpfs of `pages` pages mounted over a directory, in a mount namespace of the test process's
// own so that it goes away with the process even when the test does not get to unmount it.
struct MountedTmpfs {
  std::filesystem::path path;
  std::string skipReason;  // why it could not be mounted; empty when it is
  bool boundOntoItself = false;

  MountedTmpfs(const std::filesystem::path& where, long pages) : path(where) {
    if (unshare(CLONE_NEWNS) != 0) {
      skipReason = std::string("no mount namespace: ") + std::strerror(errno);
      return;
    }
    if (!makePrivate()) {
      skipReason = std::string("mounts cannot be made private: ") + std::strerror(errno);
      return;
    }
    const std::string options = "size=" + std::to_string(pages * sysconf(_SC_PAGESIZE));
    if (mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      skipReason = std::string("tmpfs cannot be mounted: ") + std::strerror(errno);
    }
  }
  ~MountedTmpfs() {
    if (skipReason.empty()) umount2(path.c_str(), MNT_DETACH);
    if (boundOntoItself) umount2(path.c_str(), MNT_DETACH);
  }

 private:
  // Until made private, a mount in the new namespace still reaches the namespace it was copied
  // from. In a chroot the root is no mount of its own and cannot be made private (EINVAL); the
  // directory is then bound onto itself, which makes it a mount, and that one is made private.
  bool makePrivate() {
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) return true;
    if (errno != EINVAL || mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      return false;
    }
    boundOntoItself = true;
    return mount(nullptr, path.c_str(), nullptr, MS_PRIVATE, nullptr) == 0;
  }
};

}  // namespace e2e
