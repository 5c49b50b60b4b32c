// skorv.exe and install.exe under wine, in the same pseudo-terminal and terminal emulator as the
// Linux programs and side by side with them: the same screens, exit codes and files.
//
// Run by scripts/windows-test, which says where the Windows programs are: SKORV_WINDOWS_BUILD,
// the Windows build directory; SKORV_WINE_RUN, the wine runner; WINEPREFIX, wine's files.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/fault_board.h"
#include "tests/support/harness/no_terminal.h"
#include "tests/support/table_cases.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::string fromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The program as wine runs it. The child's environment is a clean one, so wine is told where its
// files are, and that the terminal takes UTF-8 (wine's console writes its cells in the locale's
// character set).
ChildOptions windowsProgram(const std::string& name, const BoardDir& board) {
  return {.program = fromEnvironment("SKORV_WINE_RUN"),
          .arguments = {fromEnvironment("SKORV_WINDOWS_BUILD") + "/" + name + ".exe"},
          .directory = board.path,
          .environment = {"WINEPREFIX=" + fromEnvironment("WINEPREFIX"), "WINEDEBUG=-all",
                          "LANG=C.UTF-8"}};
}

// The program as wine runs it in another prefix: another machine, with its own MachineGuid.
ChildOptions windowsProgramOfTheSecondMachine(const std::string& name, const BoardDir& board) {
  ChildOptions options = windowsProgram(name, board);
  options.environment.front() = "WINEPREFIX=" + fromEnvironment("SKORV_SECOND_WINEPREFIX");
  return options;
}

ChildOptions linuxProgram(const std::string& name, const BoardDir& board) {
  return {.program = builtProgram(name), .directory = board.path};
}

class WindowsPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    if (fromEnvironment("SKORV_WINDOWS_BUILD").empty() ||
        fromEnvironment("SKORV_WINE_RUN").empty()) {
      FAIL() << "SKORV_WINDOWS_BUILD and SKORV_WINE_RUN must name the Windows build and wine";
    }
  }
};

// Every file of the directory with its bytes (nullopt for a directory). Names that begin with a
// dot are left out: the harness makes the board the programs' home directory, and wine's services
// may keep files there (.config, .local).
std::map<std::string, std::optional<std::string>> filesOf(const BoardDir& board) {
  std::map<std::string, std::optional<std::string>> files;
  for (const std::string& name : entries(board)) {
    if (name.front() != '.') files[name] = fileBytes(board, name);
  }
  return files;
}

// The screens show the same text, the text in the same colours. The colours of blank cells are not
// compared: wine's console, drawing its cells on a terminal, leaves a blank that follows a row's
// trailing blanks in the colour before them (the console holds the right one). The Windows
// console has no blinking: a blinking cell shows steadily there.
::testing::AssertionResult sameScreen(const ScreenSnapshot& linux, const ScreenSnapshot& windows) {
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const TextCell& a = linux.cells[static_cast<size_t>((row - 1) * kColumns + column)];
      const TextCell& b = windows.cells[static_cast<size_t>((row - 1) * kColumns + column)];
      const bool coloursDiffer = a.foreground != b.foreground || a.background != b.background;
      if (a.glyph != b.glyph || (a.glyph != U' ' && coloursDiffer)) {
        return ::testing::AssertionFailure()
               << "row " << row << " column " << column + 1 << " differs\nLinux:\n"
               << dump(linux) << "Windows:\n"
               << dump(windows);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

struct SideBySide {
  Ended linux;
  Ended windows;
  std::map<std::string, std::optional<std::string>> linuxFiles;
  std::map<std::string, std::optional<std::string>> windowsFiles;
};

// skorv on two boards made alike, the Linux program on one and the Windows one on the other.
SideBySide runSkorvOnBoth(const std::function<void(const BoardDir&)>& make) {
  SideBySide runs;
  BoardDir linuxBoard;
  BoardDir windowsBoard;
  make(linuxBoard);
  make(windowsBoard);
  runs.linux = runToEnd(linuxProgram("skorv", linuxBoard));
  runs.windows = runToEnd(windowsProgram("skorv", windowsBoard));
  runs.linuxFiles = filesOf(linuxBoard);
  runs.windowsFiles = filesOf(windowsBoard);
  return runs;
}

void expectAlike(const SideBySide& runs) {
  // wine that could not start the program shows an empty screen: said as such, not as a
  // different screen.
  ASSERT_FALSE(runs.windows.output.empty())
      << "wine ended (" << describe(runs.windows.status)
      << ") without a byte on the terminal: the Windows program did not start";
  EXPECT_EQ(runs.windows.status, runs.linux.status);
  EXPECT_TRUE(sameScreen(runs.linux.screen, runs.windows.screen));
}

TEST_F(WindowsPrograms, ARewritingRunLeavesTheSameFilesAndScreen) {
  const RewritingBoard b = rewritingBoard();
  const SideBySide runs = runSkorvOnBoth([&](const BoardDir& board) { putBoard(board, b); });
  EXPECT_EQ(runs.linux.status, exitedWith(0));
  expectAlike(runs);
  EXPECT_EQ(runs.windowsFiles.at(kUserFile), b.newUsers);
  EXPECT_EQ(runs.windowsFiles.at(kBackup), b.users);
  EXPECT_EQ(runs.windowsFiles, runs.linuxFiles);
}

// A board whose files are spelled otherwise than the program spells them: every file the run
// puts in place of another keeps that one's spelling, and a first backup takes the user file's.
struct SpelledBoard : test_support::NamedCase {
  const char* userFile;
  const char* backup;  // last night's, or nullptr for none
  std::vector<std::string> after;
};

const SpelledBoard kSpelledBoards[] = {
    {"LowerCase",
     "user.ctl",
     "user.olx",
     {"SKORV.cfg", "skorv.bbs", "skorv.cbs", "skorv.rpt", "skorvoff.rpt", "user.ctl", "user.olx"}},
    {"MixedCaseWithoutABackup",
     "User.Ctl",
     nullptr,
     {"SKORV.cfg", "User.Ctl", "User.Olx", "skorv.bbs", "skorv.cbs", "skorv.rpt", "skorvoff.rpt"}},
};

TABLE_TEST_F(WindowsPrograms, WindowsSpelledBoard, KeepsEveryNamesSpellingAsOnLinux,
             kSpelledBoards) {
  const SpelledBoard& c = GetParam();
  const RewritingBoard b = rewritingBoard();
  const SideBySide runs = runSkorvOnBoth([&](const BoardDir& board) {
    writeFile(board, "SKORV.cfg", b.config);
    writeFile(board, c.userFile, b.users);
    if (c.backup != nullptr) writeFile(board, c.backup, b.oldBackup);
    // Last night's outputs, which the run replaces.
    for (const char* name : {"skorv.bbs", "skorv.cbs", "skorv.rpt", "skorvoff.rpt"}) {
      writeFile(board, name, "last night's");
    }
  });
  EXPECT_EQ(runs.linux.status, exitedWith(0));
  expectAlike(runs);
  std::vector<std::string> names;
  for (const auto& [name, bytes] : runs.windowsFiles) names.push_back(name);
  ASSERT_EQ(names, c.after);
  EXPECT_EQ(runs.windowsFiles.at(c.userFile), b.newUsers);
  EXPECT_EQ(runs.windowsFiles, runs.linuxFiles);
}

// On Windows a program is started by its file's name, and its manual is the text file beside it.
TEST_F(WindowsPrograms, HelpNamesTheProgramFileAndItsTextManual) {
  const struct {
    const char* program;
    const char* usage;
    const char* manual;
  } cases[] = {
      // Standard output is in text mode, whose lines end in CR LF.
      {"skorv", "Usage: skorv.exe [--preview DIR]\r\n", "See the file skorv.txt for"},
      {"install", "Usage: install.exe\r\n", "See the file skorv-install.txt for"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    BoardDir board;
    ChildOptions options = windowsProgram(c.program, board);
    options.arguments.push_back("--help");
    const NoTerminalRun run = runWithoutTerminal(options, std::nullopt, kProgramTimeout);
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.status, exitedWith(0)) << run.err;
    EXPECT_EQ(run.out.rfind(c.usage, 0), 0u) << run.out;
    EXPECT_NE(run.out.find(c.manual), std::string::npos) << run.out;
  }
}

TEST_F(WindowsPrograms, AReadOnlyBackupStopsBothWith5AndKeepsTheUserFile) {
  const RewritingBoard b = rewritingBoard();
  const SideBySide runs = runSkorvOnBoth([&](const BoardDir& board) {
    putBoard(board, b);
    makeReadOnly(board, kBackup);
  });
  EXPECT_EQ(runs.linux.status, exitedWith(5));
  EXPECT_NE(runtimeErrorRow(runs.windows.screen, 5), 0) << dump(runs.windows.screen);
  expectAlike(runs);
  EXPECT_EQ(runs.windowsFiles.at(kUserFile), b.users);
  EXPECT_EQ(runs.windowsFiles, runs.linuxFiles);
}

TEST_F(WindowsPrograms, AUserFileThatIsASymbolicLinkIsNotReplacedAsOnLinux) {
  const RewritingBoard b = rewritingBoard();
  const SideBySide runs = runSkorvOnBoth([&](const BoardDir& board) {
    putBoard(board, b);
    std::filesystem::rename(board.path / kUserFile, board.path / "REAL.CTL");
    std::filesystem::create_symlink("REAL.CTL", board.path / kUserFile);
  });
  EXPECT_EQ(runs.linux.status, exitedWith(78));
  expectAlike(runs);
  EXPECT_EQ(runs.windowsFiles.at("REAL.CTL"), b.users);
  EXPECT_EQ(runs.windowsFiles, runs.linuxFiles);
}

// wine makes Windows' flushes (FlushFileBuffers) fsyncs of the files and directories flushed:
// under strace, those of one path of the board fail. The first sync of the board directory comes
// once the night is in place: the run stops there, as the Linux program does. The old user file
// renamed to the backup is never flushed: a flush of it that failed after the rename would have
// the rename taken for one not done, and the new user file discarded. The user file stays whole.
struct FlushFault : test_support::NamedCase {
  const char* path;  // in the board, "" for the board directory itself
  const char* when;  // which of its fsyncs fail, as strace counts them
  const char* stop;  // where the run stops, or nullptr: it completes
};

const FlushFault kFlushFaults[] = {
    {"TheBoardDirectory", "", "1", " at sync directory."},
    {"TheRenamedUserFile", kBackup, "1+", nullptr},
};

TABLE_TEST_F(WindowsPrograms, WindowsFailedFlush, LeavesTheUserFileWhole, kFlushFaults) {
  const FlushFault& c = GetParam();
  const RewritingBoard b = rewritingBoard();
  BoardDir board;
  putBoard(board, b);
  const ChildOptions wine = windowsProgram("skorv", board);
  ChildOptions traced = wine;
  traced.program = "/usr/bin/strace";
  traced.arguments = {"-f",
                      "-o",
                      "/dev/null",
                      "-P",
                      (fs::canonical(board.path) / c.path).string(),
                      "-e",
                      "trace=fsync",
                      "-e",
                      std::string("inject=fsync:error=EIO:when=") + c.when,
                      wine.program.string()};
  traced.arguments.insert(traced.arguments.end(), wine.arguments.begin(), wine.arguments.end());
  const Ended end = runToEnd(traced);
  ASSERT_EQ(end.status.kind, ExitStatus::Kind::kExited) << describe(end.status);
  if (c.stop == nullptr) {
    EXPECT_EQ(end.status, exitedWith(0)) << dump(end.screen);
  } else {
    // A device error, as wine gives EIO.
    EXPECT_GE(end.status.value, 150) << dump(end.screen);
    EXPECT_LE(end.status.value, 162) << dump(end.screen);
    const int row = runtimeErrorRow(end.screen, end.status.value);
    ASSERT_NE(row, 0) << dump(end.screen);
    EXPECT_NE(rowText(end.screen, row).find(c.stop), std::string::npos) << dump(end.screen);
  }
  EXPECT_TRUE(userFileIsWhole(board, b));
}

// A drive letter of wine's mapped to the board directory, as SUBST or a mapped drive gives one on
// Windows: the board is the root of drive M:, whose path ends with its separator. Removed at the
// end.
struct BoardDrive {
  std::filesystem::path link;
  explicit BoardDrive(const BoardDir& board)
      : link(std::filesystem::path(fromEnvironment("WINEPREFIX")) / "dosdevices" / "m:") {
    std::filesystem::remove(link);
    std::filesystem::create_directory_symlink(board.path, link);
  }
  ~BoardDrive() { std::filesystem::remove(link); }
  BoardDrive(const BoardDrive&) = delete;
  BoardDrive& operator=(const BoardDrive&) = delete;
};

TEST_F(WindowsPrograms, ABoardAtTheRootOfADriveIsRewrittenAsOnLinux) {
  const RewritingBoard b = rewritingBoard();
  BoardDir linuxBoard;
  BoardDir windowsBoard;
  putBoard(linuxBoard, b);
  putBoard(windowsBoard, b);
  const BoardDrive drive(windowsBoard);
  SideBySide runs;
  runs.linux = runToEnd(linuxProgram("skorv", linuxBoard));
  runs.windows = runToEnd(windowsProgram("skorv", windowsBoard));
  runs.linuxFiles = filesOf(linuxBoard);
  runs.windowsFiles = filesOf(windowsBoard);
  EXPECT_EQ(runs.linux.status, exitedWith(0));
  expectAlike(runs);
  EXPECT_EQ(runs.windowsFiles.at(kUserFile), b.newUsers);
  EXPECT_EQ(runs.windowsFiles, runs.linuxFiles);
}

// The DOS attributes wine keeps of a file on a Linux disk ("0x4": system), or "" for none.
std::string dosAttributes(const BoardDir& board, const std::string& name) {
  char value[64] = {};
  const ssize_t got =
      getxattr((board.path / name).c_str(), "user.DOSATTRIB", value, sizeof value - 1);
  return got > 0 ? std::string(value, static_cast<size_t>(got)) : std::string();
}

// A user file and a settings file with the system attribute: the files put in their place have
// it too (the files they replace keep theirs).
TEST_F(WindowsPrograms, ReplacedFilesKeepTheirAttributes) {
  const RewritingBoard b = rewritingBoard();
  BoardDir board;
  putBoard(board, b);
  writeFile(board, "SKORV.cfg", b.config);
  std::filesystem::remove(board.path / kConfigFile);
  for (const char* name : {kUserFile, "SKORV.cfg"}) {
    ASSERT_EQ(setxattr((board.path / name).c_str(), "user.DOSATTRIB", "0x4", 3, 0), 0) << name;
  }
  const Ended skorv = runToEnd(windowsProgram("skorv", board));
  EXPECT_EQ(skorv.status, exitedWith(0)) << dump(skorv.screen);
  EXPECT_EQ(fileBytes(board, kUserFile), b.newUsers);
  EXPECT_EQ(dosAttributes(board, kUserFile), "0x4");
  EXPECT_EQ(dosAttributes(board, kBackup), "0x4");

  PtyStart start = startPty(windowsProgram("install", board));
  ASSERT_TRUE(start.session) << start.error;
  ASSERT_TRUE(waitForRawMode(*start.session, kProgramTimeout));
  ASSERT_TRUE(waitForText(*start.session, "CHOOSE OPTION TO CHANGE", kProgramTimeout));
  EXPECT_TRUE(sendKeys(*start.session, "E"));
  const Ended install = finish(*start.session);
  EXPECT_EQ(install.status, exitedWith(0)) << dump(install.screen);
  EXPECT_EQ(dosAttributes(board, "SKORV.cfg"), "0x4");
}

// A small tmpfs over a directory, in the mount namespace the wine server shares (a namespace of the
// test's own would hide it from the server, which resolves the programs' current directory).
// Needs root, as any mount.
struct SharedTmpfs {
  std::filesystem::path path;
  std::string skipReason;  // why it could not be mounted; empty when it is
  SharedTmpfs(const std::filesystem::path& where, long pages) : path(where) {
    const std::string options = "size=" + std::to_string(pages * sysconf(_SC_PAGESIZE));
    if (mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      skipReason = std::string("tmpfs cannot be mounted: ") + std::strerror(errno);
    }
  }
  ~SharedTmpfs() {
    if (skipReason.empty()) umount2(path.c_str(), MNT_DETACH);
  }
  SharedTmpfs(const SharedTmpfs&) = delete;
  SharedTmpfs& operator=(const SharedTmpfs&) = delete;
};

// A disk that fills up: the board on a small tmpfs, SKORV.CFG and USER.CTL a page each, each
// output file taking a page as it is flushed.
struct FullDiskCase {
  const char* name;
  const char* file;  // the file that finds the disk full
  long freePages;
};

void PrintTo(const FullDiskCase& c, std::ostream* os) {
  *os << c.name;
}

const FullDiskCase kFullDisks[] = {
    {"PlainBulletin", "SKORV.bbs", 0},
    {"TemporaryUserFile", "$$USER!.CTL", 2},
    {"ReinstatementReport", "SKORVOFF.RPT", 4},
};

class WindowsProgramsOnAFullDisk : public WindowsPrograms,
                                   public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(WindowsProgramsOnAFullDisk, StopWith101AsOnLinux) {
  const FullDiskCase c = GetParam();
  const RewritingBoard b = rewritingBoard();
  SideBySide runs;
  for (bool windows : {false, true}) {
    BoardDir board;
    // SKORV.CFG, USER.CTL and the run's lock file take a page each.
    SharedTmpfs tmpfs(board.path, 3 + c.freePages);
    if (!tmpfs.skipReason.empty()) GTEST_SKIP() << tmpfs.skipReason;
    writeFile(board, kConfigFile, b.config);
    writeFile(board, kUserFile, b.users);
    (windows ? runs.windows : runs.linux) =
        runToEnd(windows ? windowsProgram("skorv", board) : linuxProgram("skorv", board));
    (windows ? runs.windowsFiles : runs.linuxFiles) = filesOf(board);
  }
  EXPECT_EQ(runs.linux.status, exitedWith(101));
  const int row = runtimeErrorRow(runs.windows.screen, 101);
  ASSERT_NE(row, 0) << dump(runs.windows.screen);
  EXPECT_NE(rowText(runs.windows.screen, row).find(c.file), std::string::npos);
  expectAlike(runs);
  EXPECT_EQ(runs.windowsFiles.at(kUserFile), b.users);
  EXPECT_EQ(runs.windowsFiles, runs.linuxFiles);
}

INSTANTIATE_TEST_SUITE_P(EachOutput, WindowsProgramsOnAFullDisk, ::testing::ValuesIn(kFullDisks),
                         test_support::caseName<FullDiskCase>);

// True once the title picture's braille is on the screen.
bool titleShown(const ScreenSnapshot& screen) {
  for (const TextCell& cell : screen.cells) {
    if (cell.glyph >= U'\u2801' && cell.glyph <= U'\u28FF') return true;
  }
  return false;
}

TEST_F(WindowsPrograms, CtrlCAtTheTitleEndsWith255AndKeepsTheFiles) {
  const RewritingBoard b = rewritingBoard();
  BoardDir board;
  putBoard(board, b);
  PtyStart start = startPty(windowsProgram("skorv", board));
  ASSERT_TRUE(start.session) << start.error;
  PtySession& session = *start.session;
  ASSERT_TRUE(waitForScreen(session, titleShown, "the title", kProgramTimeout));
  EXPECT_TRUE(sendKeys(session, "\x03"));
  const Ended end = finish(session);
  EXPECT_EQ(end.status, exitedWith(255));
  EXPECT_NE(rowText(end.screen, end.screen.cursorRow - 1).find("^C"), std::string::npos)
      << dump(end.screen);
  EXPECT_TRUE(holds(board, kUserFile, b.users));
  EXPECT_TRUE(holds(board, kBackup, b.oldBackup));
  EXPECT_TRUE(holds(board, kConfigFile, b.config));
}

// The setup program with E on a board without a settings file, on one whose file is read-only
// (shown as missing; the write stops with 5 and the file stays), and on one whose file is spelled
// in lower case (the new one keeps that spelling).
struct InstallCase {
  const char* name;
  const char* settingsFile;  // as the board spells it, or nullptr for none
  bool readOnlySettings;
  int exitCode;
};

void PrintTo(const InstallCase& c, std::ostream* os) {
  *os << c.name;
}

const InstallCase kInstallCases[] = {
    {"NoSettingsFile", nullptr, false, 0},
    {"ReadOnlySettingsFile", "SKORV.cfg", true, 5},
    {"LowerCaseSettingsFile", "skorv.cfg", false, 0},
};

// Where the menu leaves the cursor for the option key.
constexpr int kMenuPromptRow = 19;
constexpr int kMenuPromptColumn = 12;

class WindowsInstall : public WindowsPrograms, public ::testing::WithParamInterface<InstallCase> {};

TEST_P(WindowsInstall, ShowsTheSameMenuAndEEndsAsOnLinux) {
  const InstallCase c = GetParam();
  const std::string oldSettings = configBytes(rewritingConfig());
  ScreenSnapshot menus[2];
  SideBySide runs;
  for (int side = 0; side < 2; ++side) {
    BoardDir board;
    if (c.settingsFile != nullptr) writeFile(board, c.settingsFile, oldSettings);
    if (c.readOnlySettings) makeReadOnly(board, c.settingsFile);
    PtyStart start =
        startPty(side == 0 ? linuxProgram("install", board) : windowsProgram("install", board));
    ASSERT_TRUE(start.session) << start.error;
    PtySession& session = *start.session;
    // The menu is whole once the cursor waits at its prompt (Linux) and, as wine's console draws
    // it in pieces, once the Windows screen is the Linux one.
    ASSERT_TRUE(waitForRawMode(session, kProgramTimeout));
    ASSERT_TRUE(waitForScreen(
        session,
        [&](const ScreenSnapshot& screen) {
          if (side == 1) return bool(sameScreen(menus[0], screen));
          return screenContains(screen, "CHOOSE OPTION TO CHANGE") &&
                 screen.cursorRow == kMenuPromptRow && screen.cursorColumn == kMenuPromptColumn;
        },
        "the whole menu", kProgramTimeout));
    menus[side] = snapshot(session);
    EXPECT_TRUE(sendKeys(session, "E"));
    (side == 0 ? runs.linux : runs.windows) = finish(session);
    (side == 0 ? runs.linuxFiles : runs.windowsFiles) = filesOf(board);
  }
  EXPECT_TRUE(sameScreen(menus[0], menus[1]));
  EXPECT_EQ(runs.linux.status, exitedWith(c.exitCode));
  expectAlike(runs);
  const std::string settings = c.settingsFile != nullptr ? c.settingsFile : "SKORV.cfg";
  ASSERT_EQ(runs.windowsFiles.size(), 1u);
  ASSERT_EQ(runs.windowsFiles.count(settings), 1u);
  if (c.readOnlySettings) {
    EXPECT_EQ(runs.windowsFiles.at(settings), oldSettings);
  } else {
    EXPECT_EQ(runs.windowsFiles.at(settings)->size(), 39u);
  }
  EXPECT_EQ(runs.windowsFiles, runs.linuxFiles);
}

INSTANTIATE_TEST_SUITE_P(Boards, WindowsInstall, ::testing::ValuesIn(kInstallCases),
                         test_support::caseName<InstallCase>);

// The process of the session that holds the board's lock file open: the program itself, not
// the wine server (which holds its files too but runs in a session of its own).
pid_t holderOf(const BoardDir& board, pid_t session) {
  const fs::path lockFile = fs::canonical(board.path) / "SKORV.LCK";
  for (const fs::directory_entry& process : fs::directory_iterator("/proc")) {
    const std::string name = process.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    if (getsid(pid) != session) continue;
    std::error_code error;
    for (const fs::directory_entry& fd : fs::directory_iterator(process.path() / "fd", error)) {
      if (fs::read_symlink(fd.path(), error) == lockFile) return pid;
    }
  }
  return 0;
}

// A rewriting run that holds the board, stopped where it stands once start-up is over.
struct HeldBoard {
  std::unique_ptr<PtySession> session;
  pid_t stopped = 0;  // the process stopped: the program, under wine its own process
};

HeldBoard holdBoard(const ChildOptions& program, const BoardDir& board) {
  HeldBoard held;
  PtyStart start = startPty(program);
  if (!start.session) {
    ADD_FAILURE() << start.error;
    return held;
  }
  for (int turn = 0; turn < 6000 && !fs::exists(board.path / kLastFileOfStartUp); ++turn) {
    pump(*start.session, Milliseconds(10));
  }
  if (!fs::exists(board.path / kLastFileOfStartUp)) {
    ADD_FAILURE() << kLastFileOfStartUp << " never appeared\n" << dump(snapshot(*start.session));
    return held;
  }
  held.stopped = holderOf(board, start.session->pid);
  if (held.stopped == 0 || kill(held.stopped, SIGSTOP) != 0) {
    ADD_FAILURE() << "no process of the run holds SKORV.LCK open";
    held.stopped = 0;
  }
  held.session = std::move(start.session);
  return held;
}

struct Holding : test_support::NamedCase {
  ChildOptions (*first)(const std::string& name, const BoardDir& board);
  ChildOptions (*second)(const std::string& name, const BoardDir& board);
};

const Holding kHoldings[] = {
    {"LinuxHoldsWindowsWaits", linuxProgram, windowsProgram},
    {"WindowsHoldsLinuxWaits", windowsProgram, linuxProgram},
    {"OneWineMachineHoldsTheOtherWaits", windowsProgram, windowsProgramOfTheSecondMachine},
    {"TheOtherWineMachineHoldsTheFirstWaits", windowsProgramOfTheSecondMachine, windowsProgram},
};

class WindowsBoardLock : public WindowsPrograms, public ::testing::WithParamInterface<Holding> {};

// A run of one system or machine holds the board; skorv of the other, on the same board, touches
// nothing and ends with 75, naming the lock file; the first then completes.
TEST_P(WindowsBoardLock, KeepsTheOtherSystemOrMachineOut) {
  if (fromEnvironment("SKORV_SECOND_WINEPREFIX").empty()) {
    FAIL() << "SKORV_SECOND_WINEPREFIX must name a second wine prefix";
  }
  const Holding& c = GetParam();
  const RewritingBoard b = rewritingBoard();
  BoardDir board;
  putBoard(board, b);
  HeldBoard first = holdBoard(c.first("skorv", board), board);
  ASSERT_NE(first.stopped, 0);
  const auto during = filesOf(board);

  const Ended second = runToEnd(c.second("skorv", board));
  EXPECT_EQ(second.status, exitedWith(75)) << dump(second.screen);
  EXPECT_TRUE(screenContains(second.screen, "Another run of SKORV or INSTALL holds this directory"))
      << dump(second.screen);
  EXPECT_TRUE(screenContains(second.screen, "SKORV.LCK: ")) << dump(second.screen);
  EXPECT_EQ(filesOf(board), during);

  ASSERT_EQ(kill(first.stopped, SIGCONT), 0);
  EXPECT_EQ(waitForExit(*first.session, kProgramTimeout), exitedWith(0));
  EXPECT_TRUE(userFileReplaced(board, b));
  EXPECT_FALSE(fs::exists(board.path / "SKORV.LCK"));
}

INSTANTIATE_TEST_SUITE_P(Holders, WindowsBoardLock, ::testing::ValuesIn(kHoldings),
                         test_support::caseName<Holding>);

// Another Windows program holds a board file open, sharing reading and writing as a board node
// does (or deleting too): USER.CTL held through the run is not swapped away (79); a leftover
// $$USER!.CTL held is another run's file at work, not removed (75); last night's report or
// bulletin, or the backup, held as a C program's fopen(name, "r+b") holds it (reading and
// writing shared, not deleting), could not be replaced or erased, and nothing is (79). The board
// stays as it was.
struct HeldCase {
  const char* name;
  const char* held;
  const char* share;  // as the holder shares it: "rw", "rwd" (deleting too)
  int exitCode;
  const char* line;
};

void PrintTo(const HeldCase& c, std::ostream* os) {
  *os << c.name;
}

const HeldCase kHeldCases[] = {
    {"UserFile", kUserFile, "rw", 79,
     "USER.CTL is open in another program (a board node?): nothing was replaced"},
    {"UserFileSharedForDeletion", kUserFile, "rwd", 79,
     "USER.CTL is open in another program (a board node?): nothing was replaced"},
    {"LeftoverTemporary", kTemporary, "rw", 75,
     "$$USER!.CTL is open in another program (another run at work?): nothing was done"},
    {"Report", "SKORV.RPT", "rw", 79, "SKORV.RPT is open in another program: nothing was replaced"},
    {"Bulletin", "SKORV.bbs", "rw", 79,
     "SKORV.bbs is open in another program: nothing was replaced"},
    {"Backup", kBackup, "rw", 79, "USER.OLX is open in another program: nothing was replaced"},
};

class WindowsHeldFile : public WindowsPrograms, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(WindowsHeldFile, IsLeftAsItWas) {
  const HeldCase& c = GetParam();
  const RewritingBoard b = rewritingBoard();
  BoardDir board;
  putBoard(board, b);
  // A file the board has not (last night's output, a leftover) is put there for the holder.
  if (!fs::exists(board.path / c.held)) writeFile(board, c.held, "another program's file");
  const auto before = filesOf(board);
  ChildOptions holder = windowsProgram("hold_file", board);
  holder.arguments.insert(holder.arguments.end(), {c.held, c.share});
  PtyStart held = startPty(holder);
  ASSERT_TRUE(held.session) << held.error;
  ASSERT_TRUE(waitForText(*held.session, "held", kProgramTimeout));

  PtyStart start = startPty(windowsProgram("skorv", board));
  ASSERT_TRUE(start.session) << start.error;
  const Ended end = finish(*start.session);
  EXPECT_TRUE(sendKeys(*held.session, "\r"));
  EXPECT_EQ(waitForExit(*held.session, kProgramTimeout), exitedWith(0));
  EXPECT_EQ(end.status, exitedWith(c.exitCode));
  EXPECT_TRUE(screenContains(end.screen, c.line)) << dump(end.screen);
  EXPECT_EQ(filesOf(board), before);
}

INSTANTIATE_TEST_SUITE_P(Files, WindowsHeldFile, ::testing::ValuesIn(kHeldCases),
                         test_support::caseName<HeldCase>);

}  // namespace
}  // namespace e2e
