// The night's commit, in process: what refuses it (a file another program holds, a backup that
// cannot go) is found before the first rename and leaves every file of the board as it was, with
// its line and exit code; a failure at any step of the swap is undone; an error reading USER.CTL's
// state is the failed-operation stop, never a changed user file; a backup a stopped run left
// aside is taken care of by the next night.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos_file.h"
#include "tests/reliability/board_states.h"
#include "tests/support/disks/faulty_file_system.h"
#include "tests/support/disks/memory_disk.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/table_cases.h"

namespace skorv::board_states {
namespace {

using test_support::ScratchDirectory;

constexpr char kUserFileChangedLine[] = "USER.CTL changed during the run: nothing was replaced";

Image withBackupAside(Image board) {
  board[kAsideBackupUserFileName] = board.at(kBackupUserFileName);
  board.erase(kBackupUserFileName);
  return board;
}

// A refusal of the commit: on a disk in memory where another program holds `held` open (not
// sharing its deletion), or on this system's disk made so by `make`.
struct RefusedCase : test_support::NamedCase {
  bool backupAside;  // the board's backup is set aside as $$USER!.OLX
  const char* held;  // in memory; nullptr: on this system's disk
  void (*make)();    // on this system's disk: what stands in the way
  int exitCode;
  const char* line;
};

void backupAsDirectory() {
  std::filesystem::remove(kBackupUserFileName);
  std::filesystem::create_directory(kBackupUserFileName);
}

// A directory, or a link (to the user file, say), under the name the backup is set aside as.
void asideAsDirectory() {
  std::filesystem::create_directory(kAsideBackupUserFileName);
}

#ifndef _WIN32
void asideLinkedToTheUserFile() {
  std::filesystem::create_symlink(kUserFileName, kAsideBackupUserFileName);
}
#endif

void backupReadOnly() {
  using std::filesystem::perms;
  std::filesystem::permissions(kBackupUserFileName,
                               perms::owner_read | perms::group_read | perms::others_read);
}

// Every entry of the current directory with its bytes, a directory as such.
Image entriesHere() {
  Image image;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    image[name] = entry.is_directory() ? "(a directory)" : test_support::readWholeFile(name);
  }
  return image;
}

const RefusedCase kRefused[] = {
    {{"HeldReport"},
     false,
     kViolationReportName,
     nullptr,
     79,
     "SKORV.RPT is open in another program: nothing was replaced"},
    {{"HeldColourBulletin"},
     false,
     kColourBulletinName,
     nullptr,
     79,
     "SKORV.cbs is open in another program: nothing was replaced"},
    {{"HeldBackup"},
     false,
     kBackupUserFileName,
     nullptr,
     79,
     "USER.OLX is open in another program: nothing was replaced"},
    {{"HeldBackupSetAside"},
     true,
     kAsideBackupUserFileName,
     nullptr,
     79,
     "$$USER!.OLX is open in another program: nothing was replaced"},
    {{"BackupIsADirectory"},
     false,
     nullptr,
     backupAsDirectory,
     5,
     "Runtime error 005 at erase USER.OLX."},
    {{"BackupIsReadOnly"},
     false,
     nullptr,
     backupReadOnly,
     5,
     "Runtime error 005 at erase USER.OLX."},
    {{"AsideIsADirectory"},
     false,
     nullptr,
     asideAsDirectory,
     5,
     "Runtime error 005 at erase $$USER!.OLX."},
#ifndef _WIN32
    {{"AsideIsALinkToTheUserFile"},
     false,
     nullptr,
     asideLinkedToTheUserFile,
     5,
     "Runtime error 005 at erase $$USER!.OLX."},
#endif
};

TABLE_TEST(NightCommitRefused, NothingIsRenamed, kRefused) {
  const RefusedCase& c = GetParam();
  const Image before = c.backupAside ? withBackupAside(lastNight()) : lastNight();
  std::string shown;
  int exitCode = -1;
  if (c.held != nullptr) {
    for (const bool unnamedFiles : {true, false}) {
      dos::MemoryDisk disk = diskWith(before, {.unnamedFiles = unnamedFiles, .anyOrder = false});
      disk.holdOpenElsewhere(c.held);
      {
        dos::UseFileSystem use(disk);
        exitCode = runNightShowing(shown);
      }
      EXPECT_EQ(disk.now(), before);
    }
  } else {
    ScratchDirectory board;
    putFiles(before);
    c.make();
    const Image prior = entriesHere();
    exitCode = runNightShowing(shown);
    EXPECT_EQ(entriesHere(), prior);
    EXPECT_TRUE(std::filesystem::is_directory(kBackupUserFileName) ||
                std::filesystem::is_regular_file(kBackupUserFileName));
    // Writable again, for the scratch directory's removal on every system.
    std::filesystem::permissions(kBackupUserFileName, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
  EXPECT_EQ(exitCode, c.exitCode);
  EXPECT_NE(shown.find(c.line), std::string::npos) << shown;
}

// What a night did with its primitives failing at `call` with `error` on a disk in memory.
struct FailedNight {
  int exitCode = -1;
  std::string shown;
  Image left;
  std::vector<std::string> primitives;
};

FailedNight nightFailingAt(const Image& before, bool unnamedFiles, size_t call,
                           void (*prepare)(dos::MemoryDisk&) = nullptr) {
  dos::MemoryDisk disk = diskWith(before, {.unnamedFiles = unnamedFiles, .anyOrder = false});
  if (prepare != nullptr) prepare(disk);
  dos::FaultyFileSystem faulty(disk);
  faulty.failAt(call, dos::kDeviceError);
  FailedNight night;
  {
    dos::UseFileSystem use(faulty);
    night.exitCode = runNightShowing(night.shown);
  }
  night.left = disk.now();
  night.primitives = faulty.names();
  return night;
}

bool renames(const std::string& primitive) {
  return primitive == "renameNoReplace" || primitive == "renameOpen" ||
         primitive == "renameReplacing";
}

// Each primitive of the swap failing, from its first rename (setting the backup aside) to the
// directory's sync after the new user file's rename: whatever it stops, the board is as it was
// (what was renamed renamed back, the new files dropped); where the failure changed nothing that
// the step needed, the night ends whole.
TEST(NightCommit, AFailureAtAnyStepOfTheSwapIsUndone) {
  for (const NightBoard& board : nightBoards()) {
    for (const bool unnamedFiles : {true, false}) {
      SCOPED_TRACE(std::string(board.what) + (unnamedFiles ? ", unnamed files" : ""));
      const FailedNight whole = nightFailingAt(board.files, unnamedFiles, 0);
      ASSERT_EQ(whole.exitCode, 0);
      const std::vector<std::string>& names = whole.primitives;
      size_t first = 0;
      while (first < names.size() && !renames(names[first])) ++first;
      // The directory's syncs from there: after the backup is set aside (when there is one to
      // set aside), after the old user file is renamed and after the new one is.
      const int syncs = board.files.count(kBackupUserFileName) != 0 ? 3 : 2;
      size_t last = first;
      for (int synced = 0; last < names.size(); ++last) {
        if (names[last] == "syncDirectory" && ++synced == syncs) break;
      }
      ASSERT_LT(last, names.size());
      // A leftover $$USER!.OLX beside USER.OLX is erased before the backup is set aside.
      Image settled = board.files;
      if (settled.count(kBackupUserFileName) != 0) settled.erase(kAsideBackupUserFileName);
      size_t stopped = 0;
      for (size_t call = first + 1; call <= last + 1; ++call) {
        const FailedNight night = nightFailingAt(board.files, unnamedFiles, call);
        if (night.exitCode == 0) {
          EXPECT_EQ(night.left, whole.left) << names[call - 1] << " (primitive " << call << ")";
          continue;
        }
        ++stopped;
        EXPECT_TRUE(night.left == board.files || night.left == settled)
            << names[call - 1] << " (primitive " << call << ") failed, exit code "
            << night.exitCode;
      }
      EXPECT_GT(stopped, 3u);
    }
  }
}

// A board whose settings exempt every user: a rewriting night that changes no level.
Image noLevelChanged() {
  Image board = lastNight();
  ConfigRecord config = sample::sampleConfig();
  config.exemptLevel = 0xFF;
  board[kConfigFileName] = asText(encodeConfig(config));
  return board;
}

void holdUserFile(dos::MemoryDisk& disk) {
  disk.holdOpenElsewhere(kUserFileName);
}

// A device error at any primitive of a night, the checks of USER.CTL before the commit among
// them, stops with its runtime error line: never with the line of a user file that changed,
// which sends the operator to run again while the board is quiet.
TEST(NightCommit, AnErrorReadingTheUserFilesStateIsNoChange) {
  const struct {
    const char* what;
    Image board;
    void (*prepare)(dos::MemoryDisk&);
  } nights[] = {
      {"a night that swaps the user file", lastNight(), nullptr},
      {"a night whose USER.CTL a node holds open", lastNight(), holdUserFile},
      {"a night that changes no level", noLevelChanged(), nullptr},
  };
  for (const auto& n : nights) {
    SCOPED_TRACE(n.what);
    const FailedNight whole = nightFailingAt(n.board, true, 0, n.prepare);
    size_t atTheCheck = 0;
    for (size_t call = 1; call <= whole.primitives.size(); ++call) {
      const FailedNight night = nightFailingAt(n.board, true, call, n.prepare);
      EXPECT_NE(night.exitCode, 76) << whole.primitives[call - 1] << " (primitive " << call << ")";
      EXPECT_EQ(night.shown.find(kUserFileChangedLine), std::string::npos);
      if (night.shown.find("Runtime error 162 at open USER.CTL.") != std::string::npos) {
        ++atTheCheck;
        // Stopped before the first rename: the board as it was.
        EXPECT_EQ(night.left, n.board)
            << whole.primitives[call - 1] << " (primitive " << call << ")";
      }
    }
    EXPECT_GT(atTheCheck, 0u);
  }
}

// A backup set aside by a stopped run: with no USER.OLX it is the previous backup, erased once
// the new user file is in place; beside a USER.OLX it is older than that one, and erased first.
TEST(NightCommit, ABackupSetAsideIsErasedOnceTheNewUserFileIsInPlace) {
  for (const NightBoard& board : nightBoards()) {
    SCOPED_TRACE(board.what);
    dos::MemoryDisk disk = diskWith(board.files, {.unnamedFiles = true, .anyOrder = false});
    {
      dos::UseFileSystem use(disk);
      ASSERT_EQ(runNight(), 0);
    }
    const Image after = disk.now();
    EXPECT_EQ(fileIn(after, kBackupUserFileName), fileIn(board.files, kUserFileName));
    EXPECT_NE(fileIn(after, kUserFileName), fileIn(board.files, kUserFileName));
    EXPECT_EQ(fileIn(after, kAsideBackupUserFileName), std::nullopt);
    EXPECT_EQ(fileIn(after, kTemporaryUserFileName), std::nullopt);
  }
}

}  // namespace
}  // namespace skorv::board_states
