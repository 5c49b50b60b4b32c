// A run started by root does no more than the accounts that can write the board directory could:
// on another account's board it acts as that account, with its groups and without any capability,
// however root was started (its groups and capabilities as cron or setpriv give them); an account
// with capabilities over files acts as the owner or not at all; a new file keeps what the old
// one's accounts could do with it, or nothing is replaced; a symbolic link made by another
// account is not followed, a board name is never opened before it is known to be a regular file,
// and a failure to open the settings is named for what it is. Each row runs the real program and
// checks what it left: the files outside the board, the user data, the owners, the exit code and
// the line on the screen.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/fault_board.h"
#include "tests/e2e/skorv_run.h"
#include "tests/support/harness/no_terminal.h"
#include "tests/support/table_cases.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The board's account and group: known to no passwd file, as an account may well be on a host.
constexpr uid_t kBoardOwner = 4242;
constexpr gid_t kBoardGroup = 4243;
constexpr char kRootsFile[] = "ROOTONLY";
constexpr char kRootsBytes[] = "a file of root's, outside the board\n";

// Root's file outside the board, which no board account may write.
struct Outside {
  BoardDir dir;
  fs::path file = dir.path / kRootsFile;
  Outside() {
    writeFile(dir, kRootsFile, kRootsBytes);
    fs::permissions(file, fs::perms(0644));
  }
};

// A symbolic link in the board made by the board's account.
void accountLink(const BoardDir& board, const fs::path& target, const char* name) {
  fs::create_symlink(target, board.path / name);
  EXPECT_EQ(lchown((board.path / name).c_str(), kBoardOwner, kBoardGroup), 0);
}

// The board and every file in it given to the account.
void giveToAccount(const BoardDir& board) {
  for (const std::string& name : entries(board)) {
    ASSERT_EQ(lchown((board.path / name).c_str(), kBoardOwner, kBoardGroup), 0) << name;
  }
  ASSERT_EQ(chown(board.path.c_str(), kBoardOwner, kBoardGroup), 0);
}

::testing::AssertionResult everyFileTheAccounts(const BoardDir& board) {
  for (const std::string& name : entries(board)) {
    struct stat status {};
    if (lstat((board.path / name).c_str(), &status) != 0 || status.st_uid != kBoardOwner ||
        status.st_gid != kBoardGroup) {
      return ::testing::AssertionFailure()
             << name << " belongs to " << status.st_uid << ":" << status.st_gid;
    }
  }
  return ::testing::AssertionSuccess();
}

struct AccountCase : test_support::NamedCase {
  bool accountsBoard;  // the board belongs to the account (else to root, writable by all)
  void (*prepare)(const BoardDir& board, const Outside& outside);
  int exitCode;
  const char* line;
  bool replaced;  // the run replaced USER.CTL (else the user data is as it was)
};

const AccountCase kAccountCases[] = {
    {"RootOnTheAccountsBoardLeavesItTheAccounts", true, [](const BoardDir&, const Outside&) {}, 0,
     "SKORV NOW COMPLETE", true},
    {"AReportLinkedToRootsFileOnTheAccountsBoard", true,
     [](const BoardDir& b, const Outside& o) { accountLink(b, o.file, "SKORV.RPT"); }, 1,
     "ERROR OPEN REPORT FILE PLEASE CK AVAILABLE DISK SPACE", false},
    {"ABulletinLinkedToRootsFileOnTheAccountsBoard", true,
     [](const BoardDir& b, const Outside& o) { accountLink(b, o.file, "SKORV.bbs"); }, 5,
     "Runtime error 005 at create SKORV.bbs.", false},
    {"AnotherAccountsLinkInRootsSharedBoard", false,
     [](const BoardDir& b, const Outside& o) { accountLink(b, o.file, "SKORVOFF.RPT"); }, 1,
     "ERROR OPEN REPORT FILE # 2 PLEASE CK AVAILABLE DISK SPACE", false},
};

TABLE_TEST(RootRun, DoesNoMoreThanTheBoardsAccountsCould, kAccountCases) {
  if (geteuid() != 0) GTEST_SKIP() << "a run by root needs root";
  const AccountCase& c = GetParam();
  const RewritingBoard b = rewritingBoard();
  const Outside outside;
  BoardDir board;
  putBoard(board, b);
  if (c.accountsBoard) {
    giveToAccount(board);
  } else {
    fs::permissions(board.path, fs::perms(01777));
  }
  c.prepare(board, outside);

  const FinishedRun run = runSkorvIn(board);
  EXPECT_EQ(run.status, exitedWith(c.exitCode)) << dump(run.screen);
  EXPECT_TRUE(screenContains(run.screen, c.line)) << dump(run.screen);
  EXPECT_EQ(readFile(outside.dir, kRootsFile), kRootsBytes);
  if (c.replaced) {
    EXPECT_TRUE(userFileReplaced(board, b));
  } else {
    EXPECT_TRUE(holds(board, kUserFile, b.users));
  }
  if (c.accountsBoard) {
    EXPECT_TRUE(everyFileTheAccounts(board));
  }
}

// Another account, which owns no file of the board.
constexpr uid_t kOtherAccount = 4244;
constexpr char kSecret[] = "SECRET";
constexpr char kAccountCannotAct[] =
    "Cannot act as the owner of this directory (user 4242): nothing was done";

// Root's files outside the board: one in a directory only root may enter (0700, the file 0600),
// whose way passes the check of links (no other account could change it), so that only a
// capability that outlived the change of user could reach it; and one in a directory of root's
// group 0 (0770, the file 0660), which a run that kept root's group 0 could write and whose way
// another member of that group could change.
struct RootsFiles {
  BoardDir dir;
  fs::path file = dir.path / kSecret;
  BoardDir groupDir;
  fs::path groupFile = groupDir.path / kSecret;
  RootsFiles() {
    make(dir, file, 0700, 0600);
    make(groupDir, groupFile, 0770, 0660);
  }
  bool untouched() const {
    return readFile(dir, kSecret) == kRootsBytes && readFile(groupDir, kSecret) == kRootsBytes;
  }

 private:
  static void make(const BoardDir& in, const fs::path& at, mode_t directoryMode, mode_t mode) {
    writeFile(in, kSecret, kRootsBytes);
    EXPECT_EQ(chown(at.c_str(), 0, 0), 0);
    EXPECT_EQ(chmod(at.c_str(), mode), 0);
    EXPECT_EQ(chown(in.path.c_str(), 0, 0), 0);
    EXPECT_EQ(chmod(in.path.c_str(), directoryMode), 0);
  }
};

// What the account is given besides its board: SKORV.RPT its link to one of root's files, or
// USER.CTL root's and writable only through `group` (0660), which a run reaches only as a member
// of it.
enum class Reach { kNothing, kRootsFileBehindALink, kGroupZerosFileBehindALink, kUserFileOfAGroup };

// The rewriting board given to the account, with what `reach` adds.
void accountsBoard(const BoardDir& board, const RewritingBoard& b, const RootsFiles& roots,
                   Reach reach, gid_t group) {
  putBoard(board, b);
  giveToAccount(board);
  if (reach == Reach::kRootsFileBehindALink) accountLink(board, roots.file, "SKORV.RPT");
  if (reach == Reach::kGroupZerosFileBehindALink) {
    accountLink(board, roots.groupFile, "SKORV.RPT");
  }
  if (reach == Reach::kUserFileOfAGroup) {
    const fs::path userFile = board.path / kUserFile;
    EXPECT_EQ(chown(userFile.c_str(), 0, group), 0);
    EXPECT_EQ(chmod(userFile.c_str(), 0660), 0);
  }
}

// skorv started through `start` (a launcher and its arguments; the program's path follows them)
// in the board, to its end.
Ended runThrough(const BoardDir& board, std::vector<std::string> start) {
  const std::string launcher = start.front();
  start.erase(start.begin());
  start.push_back(builtProgram("skorv").string());
  PtyStart started =
      startPty({.program = launcher, .arguments = std::move(start), .directory = board.path});
  if (!started.session) {
    ADD_FAILURE() << started.error;
    return {};
  }
  return finish(*started.session);
}

// The run as the board's account itself, no capability, no other group.
std::vector<std::string> asTheAccount() {
  return {"/usr/bin/setpriv", "--reuid=" + std::to_string(kBoardOwner),
          "--regid=" + std::to_string(kBoardGroup), "--clear-groups", "--"};
}

// Another account (or the board's own, `uid`) holding the capabilities, as a service manager or
// a capability-aware launcher starts it.
std::vector<std::string> withCapabilities(uid_t uid, gid_t gid, const std::string& capabilities) {
  return {"/usr/bin/setpriv",
          "--reuid=" + std::to_string(uid),
          "--regid=" + std::to_string(gid),
          "--clear-groups",
          "--inh-caps=" + capabilities,
          "--ambient-caps=" + capabilities,
          "--"};
}

struct IdentityCase : test_support::NamedCase {
  std::vector<std::string> start;  // the launcher and its arguments
  Reach reach;
  gid_t group;  // the group of a user file of a group
  int exitCode;
  const char* line;
};

const IdentityCase kIdentityCases[] = {
    {"RootWithGroupZeroReachesNoFileOfItsGroupBehindTheAccountsLink",
     {"/usr/bin/setpriv", "--groups=0", "--"},
     Reach::kGroupZerosFileBehindALink,
     0,
     1,
     "ERROR OPEN REPORT FILE PLEASE CK AVAILABLE DISK SPACE"},
    {"RootWithGroupZeroLeavesItBehind",
     {"/usr/bin/setpriv", "--groups=0", "--"},
     Reach::kUserFileOfAGroup,
     0,
     1,
     "Unable to locate USER.CTL file"},
    {"AnAccountUnknownToTheSystemHasTheDirectorysGroup",
     {"/usr/bin/setpriv", "--groups=0", "--"},
     Reach::kUserFileOfAGroup,
     kBoardGroup,
     0,
     "SKORV NOW COMPLETE"},
    {"RootWhoseCapabilitiesSurviveTheChangeOfUserGivesThemUp",
     {"/usr/bin/setpriv", "--securebits=+no_setuid_fixup", "--"},
     Reach::kRootsFileBehindALink,
     0,
     1,
     "ERROR OPEN REPORT FILE PLEASE CK AVAILABLE DISK SPACE"},
    {"ACapabilityThatCannotBeGivenUpStopsTheRun",
     {builtProgram("with_capset_refused").string()},
     Reach::kRootsFileBehindALink,
     0,
     71,
     kAccountCannotAct},
    {"AnotherAccountThatOverridesPermissionsOnly",
     withCapabilities(kOtherAccount, kOtherAccount, "+dac_override"), Reach::kNothing, 0, 71,
     kAccountCannotAct},
    {"AnotherAccountThatCanTakeTheOwnersIdentity",
     withCapabilities(kOtherAccount, kOtherAccount, "+dac_override,+setuid,+setgid"),
     Reach::kNothing, 0, 0, "SKORV NOW COMPLETE"},
    {"AnotherAccountThatTookTheOwnersIdentityKeepsNoCapability",
     withCapabilities(kOtherAccount, kOtherAccount, "+dac_override,+setuid,+setgid"),
     Reach::kRootsFileBehindALink, 0, 1, "ERROR OPEN REPORT FILE PLEASE CK AVAILABLE DISK SPACE"},
    {"TheOwnerWithACapabilityGivesItUp",
     withCapabilities(kBoardOwner, kBoardGroup, "+dac_override"), Reach::kRootsFileBehindALink, 0,
     1, "ERROR OPEN REPORT FILE PLEASE CK AVAILABLE DISK SPACE"},
};

TABLE_TEST(RunIdentity, IsTheBoardOwnersWithoutCapabilities, kIdentityCases) {
  if (geteuid() != 0) GTEST_SKIP() << "starting a run with another identity needs root";
  const IdentityCase& c = GetParam();
  const RewritingBoard b = rewritingBoard();
  const RootsFiles roots;
  BoardDir board;
  accountsBoard(board, b, roots, c.reach, c.group);
  const auto before = directoryState(board.path);

  const Ended run = runThrough(board, c.start);
  EXPECT_EQ(run.status, exitedWith(c.exitCode)) << dump(run.screen);
  EXPECT_TRUE(screenContains(run.screen, c.line)) << dump(run.screen);
  EXPECT_TRUE(roots.untouched());
  if (c.exitCode == 0) {
    EXPECT_TRUE(userFileReplaced(board, b));
  } else {
    EXPECT_EQ(directoryState(board.path), before);
  }
  // A user file of a group keeps root as its owner in USER.OLX; every other file is the account's.
  if (c.reach != Reach::kUserFileOfAGroup) {
    EXPECT_TRUE(everyFileTheAccounts(board));
  }
}

// Runs the command until `done` holds, again while another tool holds the account files locked:
// at most a minute.
bool runUntil(const std::string& command, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (std::system(command.c_str()) != 0) std::this_thread::sleep_for(Milliseconds(100));
  }
  return true;
}

bool groupExists(const std::string& name) {
  return getgrnam(name.c_str()) != nullptr;
}

// An account the system knows, in a group of its own and another: made for the test, removed
// after.
struct TestAccount {
  std::string name = "skorvt" + std::to_string(getpid());
  std::string extra = "skorvg" + std::to_string(getpid());
  uid_t uid = 0;
  gid_t own = 0;
  gid_t extraGroup = 0;
  TestAccount() {
    const bool made =
        runUntil("/usr/sbin/groupadd " + extra, [&] { return groupExists(extra); }) &&
        runUntil("/usr/sbin/useradd -M -U -G " + extra + " -s /usr/sbin/nologin " + name,
                 [&] { return getpwnam(name.c_str()) != nullptr; });
    const passwd* account = getpwnam(name.c_str());
    const group* second = getgrnam(extra.c_str());
    if (!made || account == nullptr || second == nullptr) {
      ADD_FAILURE() << "the test account could not be made";
      return;
    }
    uid = account->pw_uid;
    own = account->pw_gid;
    extraGroup = second->gr_gid;
  }
  ~TestAccount() {
    EXPECT_TRUE(
        runUntil("/usr/sbin/userdel " + name, [&] { return getpwnam(name.c_str()) == nullptr; }));
    EXPECT_TRUE(runUntil("/usr/sbin/groupdel " + name, [&] { return !groupExists(name); }));
    EXPECT_TRUE(runUntil("/usr/sbin/groupdel " + extra, [&] { return !groupExists(extra); }));
  }
  TestAccount(const TestAccount&) = delete;
  TestAccount& operator=(const TestAccount&) = delete;
};

// Root's run on the board of an account the system knows: the account's groups as the system
// lists them, so a user file only its second group may write is reached, and what the run makes
// is the account's.
TEST(RunIdentity, AnAccountTheSystemKnowsHasItsGroups) {
  if (geteuid() != 0) GTEST_SKIP() << "making an account needs root";
  const TestAccount account;
  if (::testing::Test::HasFailure()) return;
  const RewritingBoard b = rewritingBoard();
  BoardDir board;
  putBoard(board, b);
  for (const std::string& name : entries(board)) {
    ASSERT_EQ(lchown((board.path / name).c_str(), account.uid, account.own), 0) << name;
  }
  ASSERT_EQ(chown(board.path.c_str(), account.uid, account.own), 0);
  const fs::path userFile = board.path / kUserFile;
  ASSERT_EQ(chown(userFile.c_str(), 0, account.extraGroup), 0);
  ASSERT_EQ(chmod(userFile.c_str(), 0660), 0);

  const Ended run = runThrough(board, {"/usr/bin/setpriv", "--groups=0", "--"});
  EXPECT_EQ(run.status, exitedWith(0)) << dump(run.screen);
  EXPECT_TRUE(userFileReplaced(board, b));
  for (const std::string& name : entries(board)) {
    struct stat status {};
    ASSERT_EQ(lstat((board.path / name).c_str(), &status), 0);
    // USER.OLX is the old user file, root's; the new one keeps its group.
    if (name == kBackup) continue;
    EXPECT_EQ(status.st_uid, account.uid) << name;
    EXPECT_EQ(status.st_gid, name == kUserFile ? account.extraGroup : account.own) << name;
  }
}

// A file of the account's board that another owner has, the account reaching it through its
// group: the new file gives the old owner and group what they had, or nothing is replaced.
struct KeptOwnerCase : test_support::NamedCase {
  const char* file;
  uid_t owner;
  gid_t group;
  mode_t mode;
  const char* program;  // "skorv", or "install" (its E)
  int exitCode;
  const char* line;
};

// A group the account is not in.
constexpr gid_t kOtherGroup = 4245;

const KeptOwnerCase kKeptOwnerCases[] = {
    {"RootsUserFileInTheAccountsGroup", kUserFile, 0, kBoardGroup, 0664, "skorv", 0,
     "SKORV NOW COMPLETE"},
    {"AnotherAccountsUserFile", kUserFile, kOtherAccount, kBoardGroup, 0664, "skorv", 71,
     "The new USER.CTL cannot keep its owner (user 4244, group 4243): nothing was done"},
    {"TheAccountsUserFileInAGroupItIsNotIn", kUserFile, kBoardOwner, kOtherGroup, 0660, "skorv", 71,
     "The new USER.CTL cannot keep its owner (user 4242, group 4245): nothing was done"},
    {"AnotherAccountsReport", "SKORV.RPT", kOtherAccount, kBoardGroup, 0664, "skorv", 71,
     "The new SKORV.RPT cannot keep its owner (user 4244, group 4243): nothing was done"},
    {"AnotherAccountsBulletin", "SKORV.bbs", kOtherAccount, kBoardGroup, 0664, "skorv", 71,
     "The new SKORV.bbs cannot keep its owner (user 4244, group 4243): nothing was done"},
    {"AnotherAccountsSettings", kConfigFile, kOtherAccount, kBoardGroup, 0664, "install", 71,
     "The new SKORV.cfg cannot keep its owner (user 4244, group 4243): nothing was done"},
};

// The board given to the account, one file then given to `owner` and `group` with `mode`.
void boardWithAFileGiven(const BoardDir& board, const RewritingBoard& b, const char* file,
                         uid_t owner, gid_t group, mode_t mode) {
  putBoard(board, b);
  writeFile(board, "SKORV.RPT", "last night's report\r\n");
  writeFile(board, "SKORV.bbs", "last night's bulletin\r\n");
  giveToAccount(board);
  const fs::path given = board.path / file;
  ASSERT_EQ(chown(given.c_str(), owner, group), 0);
  ASSERT_EQ(chmod(given.c_str(), mode), 0);
}

// The file's owner, group and permission bits.
struct Attributes {
  uid_t owner;
  gid_t group;
  mode_t mode;
  friend bool operator==(const Attributes&, const Attributes&) = default;
};
Attributes attributesOf(const fs::path& file) {
  struct stat status {};
  EXPECT_EQ(stat(file.c_str(), &status), 0) << file;
  return {status.st_uid, status.st_gid, status.st_mode & 07777};
}
void PrintTo(const Attributes& a, std::ostream* os) {
  *os << a.owner << ":" << a.group << " " << std::oct << a.mode << std::dec;
}

TABLE_TEST(AccountsRun, LeavesEveryAccountItsAccess, kKeptOwnerCases) {
  if (geteuid() != 0) GTEST_SKIP() << "files of other owners need root";
  const KeptOwnerCase& c = GetParam();
  const RewritingBoard b = rewritingBoard();
  BoardDir board;
  boardWithAFileGiven(board, b, c.file, c.owner, c.group, c.mode);
  const auto before = directoryState(board.path);

  if (std::string_view(c.program) == "install") {
    std::vector<std::string> start = asTheAccount();
    start.push_back(builtProgram("install").string());
    const NoTerminalRun install = runWithoutTerminal({.program = start.front(),
                                                      .arguments = {start.begin() + 1, start.end()},
                                                      .directory = board.path},
                                                     "E", kProgramTimeout);
    EXPECT_EQ(install.status, exitedWith(c.exitCode)) << install.out;
    EXPECT_NE(install.out.find(c.line), std::string::npos) << install.out;
  } else {
    const Ended run = runThrough(board, asTheAccount());
    EXPECT_EQ(run.status, exitedWith(c.exitCode)) << dump(run.screen);
    EXPECT_TRUE(screenShows(run.screen, c.line)) << dump(run.screen);
  }
  if (c.exitCode == 0) {
    EXPECT_TRUE(userFileReplaced(board, b));
    EXPECT_EQ(attributesOf(board.path / c.file), (Attributes{kBoardOwner, c.group, c.mode}));
  } else {
    EXPECT_EQ(directoryState(board.path), before);
    EXPECT_EQ(attributesOf(board.path / c.file), (Attributes{c.owner, c.group, c.mode}));
  }
}

// USER.CTL of an account the system knows, 0664 in a group of that account's that the board's
// account runs in: the new file, the board account's, still lets the old owner write it through
// the group.
TEST(AccountsRun, LeavesAnotherAccountItsAccessThroughItsGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "making an account needs root";
  const TestAccount other;
  if (::testing::Test::HasFailure()) return;
  const RewritingBoard b = rewritingBoard();
  BoardDir board;
  boardWithAFileGiven(board, b, kUserFile, other.uid, other.extraGroup, 0664);

  const Ended run =
      runThrough(board, {"/usr/bin/setpriv", "--reuid=" + std::to_string(kBoardOwner),
                         "--regid=" + std::to_string(other.extraGroup), "--clear-groups", "--"});
  EXPECT_EQ(run.status, exitedWith(0)) << dump(run.screen);
  EXPECT_TRUE(userFileReplaced(board, b));
  EXPECT_EQ(attributesOf(board.path / kUserFile),
            (Attributes{kBoardOwner, other.extraGroup, 0664}));
}

// Root's nightly run and install's E on the account's board, then the account's own run (as the
// packaged service runs it): the account finds every file its own and its run goes through.
TEST(RootRun, LeavesTheAccountsOwnRunsGoingOn) {
  if (geteuid() != 0) GTEST_SKIP() << "a run by root needs root";
  const RewritingBoard b = rewritingBoard();
  BoardDir board;
  putBoard(board, b);
  giveToAccount(board);
  const FinishedRun rootRun = runSkorvIn(board);
  EXPECT_EQ(rootRun.status, exitedWith(0)) << dump(rootRun.screen);
  const NoTerminalRun install = runWithoutTerminal(
      {.program = builtProgram("install"), .directory = board.path}, "E", kProgramTimeout);
  EXPECT_EQ(install.status, exitedWith(0));
  EXPECT_TRUE(everyFileTheAccounts(board));

  PtyStart start = startPty({.program = "/usr/bin/setpriv",
                             .arguments = {"--reuid=" + std::to_string(kBoardOwner),
                                           "--regid=" + std::to_string(kBoardGroup),
                                           "--clear-groups", "--", builtProgram("skorv").string()},
                             .directory = board.path});
  ASSERT_TRUE(start.session) << start.error;
  const Ended own = finish(*start.session);
  EXPECT_EQ(own.status, exitedWith(0)) << dump(own.screen);
  EXPECT_TRUE(screenContains(own.screen, "SKORV NOW COMPLETE")) << dump(own.screen);
  EXPECT_TRUE(everyFileTheAccounts(board));
}

// SKORV.CFG a link to a FIFO that only root may open: on the account's board and on root's own,
// the FIFO is never opened (an open alone can act on a device: raise a modem's lines).
TEST(RootRun, NeverOpensANameThatIsNotARegularFile) {
  if (geteuid() != 0) GTEST_SKIP() << "a run by root needs root";
  for (const bool accountsBoard : {true, false}) {
    SCOPED_TRACE(accountsBoard ? "the account's board" : "root's board");
    const Outside outside;
    const fs::path fifo = outside.dir.path / "MODEM";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);
    BoardDir board;
    writeFile(board, kUserFile, rewritingBoard().users);
    if (accountsBoard) giveToAccount(board);
    accountsBoard ? accountLink(board, fifo, kConfigFile)
                  : fs::create_symlink(fifo, board.path / kConfigFile);

    const FinishedRun run = runSkorvIn(board);
    EXPECT_EQ(run.status, exitedWith(1)) << dump(run.screen);
    EXPECT_TRUE(screenContains(run.screen, "Please run INSTALL first")) << dump(run.screen);
    char events[4096];
    EXPECT_LT(read(watch, events, sizeof events), 0) << "the FIFO was opened";
    close(watch);
  }
}

// With too few descriptors to open the settings, the run says so with the DOS error, never that
// setup is missing: the settings are fine.
TEST(RootRun, TooFewDescriptorsAreNotAMissingSetup) {
  const RewritingBoard b = rewritingBoard();
  int stopsWith4 = 0;
  for (int limit = 3; limit <= 12; ++limit) {
    SCOPED_TRACE("descriptor limit " + std::to_string(limit));
    BoardDir board;
    putBoard(board, b);
    PtyStart start = startPty(
        {.program = "/usr/bin/prlimit",
         .arguments = {"--nofile=" + std::to_string(limit), builtProgram("skorv").string()},
         .directory = board.path});
    ASSERT_TRUE(start.session) << start.error;
    const Ended end = finish(*start.session);
    EXPECT_FALSE(screenContains(end.screen, "Please run INSTALL first")) << dump(end.screen);
    if (screenContains(end.screen, "Runtime error 004 at open SKORV.CFG.")) {
      EXPECT_EQ(end.status, exitedWith(4));
      ++stopsWith4;
    }
    EXPECT_TRUE(holds(board, kUserFile, b.users) || userFileReplaced(board, b));
  }
  EXPECT_GT(stopsWith4, 0) << "no limit met the opening of the settings";
}

}  // namespace
}  // namespace e2e
