// A symbolic link among the board's files is followed only along a way that no account but the
// one the run acts as and root could have changed: every link on the way that account's or root's,
// every directory after the first link theirs alone. Each row runs the real program as root on a
// board with a chain of links and checks what it left: the files the chain reaches, the user
// data, the exit code and the line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/e2e/fault_board.h"
#include "tests/e2e/skorv_run.h"
#include "tests/support/harness/no_terminal.h"
#include "tests/support/table_cases.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Another account, a member of the group that may write root's shared board; the board's account
// on a board of its own.
constexpr uid_t kMember = 4242;
constexpr gid_t kGroup = 4243;
constexpr char kReport[] = "SKORV.RPT";
constexpr char kRootsBytes[] = "a file of root's, outside the board\n";
constexpr char kAccountsBytes[] = "the account's own private settings\n";
constexpr char kOldReport[] = "last night's report\n";
constexpr char kReportRefused[] = "ERROR OPEN REPORT FILE PLEASE CK AVAILABLE DISK SPACE";

// A directory of the test's own on the RAM disk /dev/shm: another file system than the board's.
struct ShmDirectory {
  fs::path path;
  ShmDirectory() {
    char name[] = "/dev/shm/skorv-test-XXXXXX";
    if (mkdtemp(name) != nullptr) path = name;
    EXPECT_FALSE(path.empty()) << "no directory in /dev/shm";
  }
  ~ShmDirectory() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
  ShmDirectory(const ShmDirectory&) = delete;
  ShmDirectory& operator=(const ShmDirectory&) = delete;
};

// The places a row links between: the board, a directory of root's alone, one every account may
// write, and one on another file system.
struct Places {
  BoardDir board;
  BoardDir roots;
  BoardDir shared;
  ShmDirectory shm;
  Places() { fs::permissions(shared.path, fs::perms(0777)); }
};

void writeAt(const fs::path& file, std::string_view bytes) {
  test_support::writeWholeFile(file, bytes);
}

// A symbolic link made by root, or given to another account.
void rootsLink(const fs::path& target, const fs::path& link) {
  fs::create_symlink(target, link);
}
void membersLink(const fs::path& target, const fs::path& link) {
  fs::create_symlink(target, link);
  EXPECT_EQ(lchown(link.c_str(), kMember, kGroup), 0) << link;
}

// Root's board that its group may write, with a text directory beside the files.
void rootsSharedBoard(const Places& p, mode_t textMode) {
  ASSERT_EQ(chown(p.board.path.c_str(), 0, kGroup), 0);
  fs::permissions(p.board.path, fs::perms(0775));
  fs::create_directory(p.board.path / "text");
  ASSERT_EQ(chown((p.board.path / "text").c_str(), 0, kGroup), 0);
  fs::permissions(p.board.path / "text", fs::perms(textMode));
  rootsLink("text/SKORV.RPT", p.board.path / kReport);
}

// The board and every entry in it given to the account, links as links.
void giveToAccount(const BoardDir& board) {
  for (const std::string& name : entries(board)) {
    ASSERT_EQ(lchown((board.path / name).c_str(), kMember, kGroup), 0) << name;
  }
  ASSERT_EQ(chown(board.path.c_str(), kMember, kGroup), 0);
}

// How a row ends for the file the chain reaches.
enum class Reached {
  kUntouched,  // the file at the end of the chain, and every place, as it was
  kReplaced,   // the file at the end holds the new report, the run went through
};

struct LinkCase : test_support::NamedCase {
  void (*prepare)(const Places& p);
  fs::path (*end)(const Places& p);  // the file the chain of links ends at
  const char* program;               // "skorv", or "install" (its keys 1 and E, no terminal)
  int exitCode;
  const char* line;
  Reached reached;
};

fs::path rootsFile(const Places& p) {
  return p.roots.path / "ROOTONLY";
}

const LinkCase kLinkCases[] = {
    {"AMembersLinkInPlaceOfTheLinkedReport",
     [](const Places& p) {
       rootsSharedBoard(p, 0775);
       membersLink(rootsFile(p), p.board.path / "text/SKORV.RPT");
     },
     rootsFile, "skorv", 1, kReportRefused, Reached::kUntouched},
    {"AMembersLinkInPlaceOfTheTextDirectory",
     [](const Places& p) {
       rootsSharedBoard(p, 0755);
       fs::remove(p.board.path / "text");
       membersLink(p.roots.path, p.board.path / "text");
       writeAt(p.roots.path / kReport, kRootsBytes);
     },
     [](const Places& p) { return p.roots.path / kReport; }, "skorv", 1, kReportRefused,
     Reached::kUntouched},
    // Root's own link, but in a directory the group may write: a member may have moved it there.
    {"RootsLinkInATextDirectoryTheGroupMayWrite",
     [](const Places& p) {
       rootsSharedBoard(p, 0775);
       rootsLink(rootsFile(p), p.board.path / "text/SKORV.RPT");
     },
     rootsFile, "skorv", 1, kReportRefused, Reached::kUntouched},
    // Root acts as the account (kMember owns this board): the account's own links, through a
    // directory any account may write, to the account's private file.
    {"TheAccountsChainThroughADirectoryOthersMayWrite",
     [](const Places& p) {
       fs::path privateDir = p.roots.path / "home";
       fs::create_directory(privateDir);
       writeAt(privateDir / ".profile", kAccountsBytes);
       for (const fs::path& owned : {privateDir, privateDir / ".profile"}) {
         ASSERT_EQ(chown(owned.c_str(), kMember, kGroup), 0);
         fs::permissions(owned, fs::perms(0700));
       }
       fs::permissions(p.roots.path, fs::perms(0755));
       membersLink(privateDir / ".profile", p.shared.path / "REPORT");
       rootsLink(p.shared.path / "REPORT", p.board.path / kReport);
       giveToAccount(p.board);
     },
     [](const Places& p) { return p.roots.path / "home/.profile"; }, "skorv", 1, kReportRefused,
     Reached::kUntouched},
    // Safe from every other account: followed, the report replaced where the chain ends.
    {"TwoOfRootsLinksThroughRootOnlyDirectories",
     [](const Places& p) {
       fs::create_directory(p.roots.path / "text");
       writeAt(p.roots.path / "text" / kReport, kOldReport);
       rootsLink(p.roots.path / "text" / kReport, p.roots.path / "NEXT");
       rootsLink(p.roots.path / "NEXT", p.board.path / kReport);
     },
     [](const Places& p) { return p.roots.path / "text" / kReport; }, "skorv", 0,
     "SKORV NOW COMPLETE", Reached::kReplaced},
    {"TheReportOnAnotherFileSystem",
     [](const Places& p) {
       struct stat board {};
       struct stat shm {};
       ASSERT_EQ(stat(p.board.path.c_str(), &board), 0);
       ASSERT_EQ(stat(p.shm.path.c_str(), &shm), 0);
       ASSERT_NE(board.st_dev, shm.st_dev) << "the board is on the file system of /dev/shm";
       writeAt(p.shm.path / kReport, kOldReport);
       rootsLink(p.shm.path / kReport, p.board.path / kReport);
     },
     [](const Places& p) { return p.shm.path / kReport; }, "skorv", 0, "SKORV NOW COMPLETE",
     Reached::kReplaced},
    // In a sticky directory any account may write, only an entry of root's is safe from others.
    {"AnotherAccountsFileInAStickyDirectory",
     [](const Places& p) {
       fs::permissions(p.shared.path, fs::perms(01777));
       writeAt(p.shared.path / kReport, kOldReport);
       ASSERT_EQ(chown((p.shared.path / kReport).c_str(), kMember, kGroup), 0);
       rootsLink(p.shared.path / kReport, p.board.path / kReport);
     },
     [](const Places& p) { return p.shared.path / kReport; }, "skorv", 1, kReportRefused,
     Reached::kUntouched},
    {"ALinkLoop",
     [](const Places& p) {
       rootsLink("LOOP.LNK", p.board.path / kReport);
       rootsLink(kReport, p.board.path / "LOOP.LNK");
     },
     rootsFile, "skorv", 1, kReportRefused, Reached::kUntouched},
    {"TheSettingsThroughAMembersSecondLink",
     [](const Places& p) {
       fs::create_directory(p.board.path / "text");
       writeAt(rootsFile(p), configBytes(rewritingConfig()));
       fs::remove(p.board.path / kConfigFile);
       membersLink(rootsFile(p), p.board.path / "text/SKORV.CFG");
       rootsLink("text/SKORV.CFG", p.board.path / kConfigFile);
     },
     rootsFile, "skorv", 1, "Please run INSTALL first", Reached::kUntouched},
    {"InstallsSettingsThroughAMembersSecondLink",
     [](const Places& p) {
       fs::create_directory(p.board.path / "text");
       writeAt(rootsFile(p), configBytes(rewritingConfig()));
       fs::remove(p.board.path / kConfigFile);
       membersLink(rootsFile(p), p.board.path / "text/SKORV.cfg");
       rootsLink("text/SKORV.cfg", p.board.path / "SKORV.cfg");
     },
     rootsFile, "install", 5, "Runtime error 005 at create SKORV.cfg.", Reached::kUntouched},
};

// The report an unlinked run of the board writes.
const std::string& newReport() {
  static const std::string report = [] {
    BoardDir unlinked;
    putBoard(unlinked, rewritingBoard());
    EXPECT_EQ(runSkorvIn(unlinked).status, exitedWith(0));
    return readFile(unlinked, kReport).value_or("");
  }();
  return report;
}

struct ProgramRun {
  ExitStatus status;
  bool showed;  // the line was on the screen or in the output
  std::string text;
};

ProgramRun runIn(const BoardDir& board, const char* program, const char* line) {
  if (std::string_view(program) == "install") {
    const NoTerminalRun run = runWithoutTerminal(
        {.program = builtProgram("install"), .directory = board.path}, "1E", kProgramTimeout);
    EXPECT_EQ(run.error, "");
    return {run.status, run.out.find(line) != std::string::npos, run.out};
  }
  const FinishedRun run = runSkorvIn(board);
  return {run.status, screenContains(run.screen, line), dump(run.screen)};
}

TABLE_TEST(LinkWays, AreFollowedOnlyWhereNoOtherAccountCouldChangeThem, kLinkCases) {
  if (geteuid() != 0) GTEST_SKIP() << "links of other accounts need root";
  const LinkCase& c = GetParam();
  const RewritingBoard b = rewritingBoard();
  const std::string expectedReport = c.reached == Reached::kReplaced ? newReport() : "";
  Places p;
  putBoard(p.board, b);
  writeAt(rootsFile(p), kRootsBytes);
  c.prepare(p);
  const fs::path end = c.end(p);
  const std::optional<std::string> endBefore = test_support::readFileIfAny(end);
  ASSERT_TRUE(endBefore) << end;
  const auto boardBefore = directoryState(p.board.path);

  const ProgramRun run = runIn(p.board, c.program, c.line);
  EXPECT_EQ(run.status, exitedWith(c.exitCode)) << run.text;
  EXPECT_TRUE(run.showed) << run.text;

  if (c.reached == Reached::kReplaced) {
    EXPECT_EQ(test_support::readFileIfAny(end), expectedReport);
    EXPECT_TRUE(userFileReplaced(p.board, b));
    EXPECT_EQ(test_support::entryNames(end.parent_path()), std::vector<std::string>{kReport})
        << "a temporary left beside the report";
    EXPECT_FALSE(fs::exists(p.board.path / "$$SKORV!.RPT"));
  } else {
    EXPECT_EQ(test_support::readFileIfAny(end), endBefore);
    EXPECT_EQ(directoryState(p.board.path), boardBefore);
    if (fs::is_regular_file(p.board.path / kUserFile)) {
      EXPECT_TRUE(holds(p.board, kUserFile, b.users));
    }
  }
  if (end != rootsFile(p)) {
    EXPECT_EQ(readFile(p.roots, "ROOTONLY"), kRootsBytes);
  }
}

// The way checked at the start is the way used at the end: the text directory renamed and a link
// of a member's put in its place while the run is in its title leaves the run writing its report
// where it checked, never through the new link.
TEST(LinkWays, AreNotFollowedAgainAfterTheCheck) {
  if (geteuid() != 0) GTEST_SKIP() << "links of other accounts need root";
  const RewritingBoard b = rewritingBoard();
  const std::string expectedReport = newReport();
  Places p;
  putBoard(p.board, b);
  rootsSharedBoard(p, 0755);
  writeAt(p.board.path / "text" / kReport, kOldReport);
  writeAt(p.roots.path / kReport, kRootsBytes);

  auto run = skorvPastStartUp(p.board);
  ASSERT_TRUE(run);
  ASSERT_EQ(kill(run->pid, SIGSTOP), 0);
  fs::rename(p.board.path / "text", p.board.path / "text.old");
  membersLink(p.roots.path, p.board.path / "text");
  ASSERT_EQ(kill(run->pid, SIGCONT), 0);

  EXPECT_EQ(waitForExit(*run, kProgramTimeout), exitedWith(0)) << dump(snapshot(*run));
  EXPECT_EQ(readFile(p.roots, kReport), kRootsBytes);
  EXPECT_EQ(entries(p.roots), std::vector<std::string>{kReport});
  EXPECT_EQ(test_support::readFileIfAny(p.board.path / "text.old" / kReport), expectedReport);
  EXPECT_EQ(test_support::entryNames(p.board.path / "text.old"), std::vector<std::string>{kReport});
  EXPECT_TRUE(userFileReplaced(p.board, b));
}

}  // namespace
}  // namespace e2e
