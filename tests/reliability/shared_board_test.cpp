// A board that other programs share, on a disk in memory and on this system's own file system:
// another run (one the board's lock did not keep out) puts its own file under a name this run
// made, at every primitive of a rewriting night in turn; a leftover temporary that another
// program holds open; a USER.CTL that a board node holds open through the run. The run acts only
// on its own files and stops with the line and exit code of each, USER.CTL whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/dos_file.h"
#include "platform/dos/file_replacement.h"
#include "tests/reliability/board_states.h"
#include "tests/support/disks/faulty_file_system.h"
#include "tests/support/disks/memory_disk.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/table_cases.h"

namespace skorv::board_states {
namespace {

using test_support::ScratchDirectory;

constexpr char kForeign[] = "another run's file";
constexpr char kNotOwnLine[] = " is no longer the file this run wrote: nothing was replaced";
constexpr char kLeftoverHeldLine[] =
    " is open in another program (another run at work?): nothing was done";
constexpr char kUserFileHeldLine[] =
    "USER.CTL is open in another program (a board node?): nothing was replaced";

// What a night gave and left.
struct Night {
  int exitCode = -1;
  std::string console;  // every byte the console wrote
  Image left;
  bool acted = false;       // the other program did its act
  bool refused = false;     // the system refused it: the run holds its file
  size_t primitives = 0;    // asked for
  std::string actedBefore;  // the primitive the act came just before
};

// A disk the night runs on, and the other program's hands on it.
struct Board {
  const char* what;
  bool inMemory;
  bool unnamedFiles;
};

const Board kBoards[] = {{"in memory", true, true},
                         {"in memory, without unnamed files", true, false},
                         {"on this system's disk", false, true}};

// The night on `board` from `before`, another run putting its own file under `name` just before
// the primitive numbered `call` if the name is there then (never for 0).
using Program = int (*)(std::string& shown);

Night nightReplacedAt(const Board& board, const Image& before, const std::string& name, size_t call,
                      Program program = runNightShowing) {
  Night night;
  std::optional<ScratchDirectory> directory;
  dos::MemoryDisk disk = diskWith(before, {.unnamedFiles = board.unnamedFiles, .anyOrder = false});
  if (!board.inMemory) {
    directory.emplace();
    putFiles(before);
  }
  dos::FaultyFileSystem actor(board.inMemory ? static_cast<dos::FileSystem&>(disk)
                                             : dos::systemFileSystem());
  actor.actAt(call, [&] {
    if (board.inMemory) {
      if (disk.now().count(name) == 0) return;
      disk.put(name, kForeign);
    } else {
      if (!std::filesystem::exists(name)) return;
      std::ofstream("OTHER.TMP", std::ios::binary) << kForeign;
      // Windows refuses it while the run holds its file: no act then.
      std::error_code refused;
      std::filesystem::rename("OTHER.TMP", name, refused);
      if (refused) {
        std::filesystem::remove("OTHER.TMP");
        night.refused = true;
        return;
      }
    }
    night.acted = true;
  });
  {
    dos::UseFileSystem use(actor);
    night.exitCode = program(night.console);
  }
  night.primitives = actor.calls();
  if (night.acted) night.actedBefore = actor.names().at(call - 1);
  night.left = board.inMemory ? disk.now() : filesHere();
  return night;
}

// What is wrong with a night whose temporary `name` another run may have replaced.
std::string wrongAfterReplacement(const Night& night, const Image& before, const Image& after,
                                  const std::string& name) {
  // A removal goes by the name on POSIX: another file put there in the instant between the check
  // and the removal goes as a leftover would (the other run finds its name gone at its own check).
  if (!night.acted || (night.actedBefore == "removeOpen" && night.exitCode == 0)) {
    return night.exitCode == 0 && night.left == after ? "" : "a night left alone did not end well";
  }
  if (night.exitCode != 74) return "exit code " + std::to_string(night.exitCode) + ", not 74";
  if (night.console.find(name + kNotOwnLine) == std::string::npos) return "no line for " + name;
  if (fileIn(night.left, name) != kForeign) return "the other run's file is not under its name";
  for (const auto& [entry, bytes] : night.left) {
    if (entry != name && bytes == kForeign) return "the other run's file was renamed to " + entry;
  }
  if (fileIn(night.left, kUserFileName) == fileIn(before, kUserFileName)) {
    // Refused before the swap: the board as it was, but for the temporary names.
    for (const auto& [entry, bytes] : before) {
      if (entry != kBackupUserFileName && fileIn(night.left, entry) != bytes) {
        return entry + " changed though nothing was replaced";
      }
    }
    return {};
  }
  if (fileIn(night.left, kUserFileName) != fileIn(after, kUserFileName) ||
      fileIn(night.left, kBackupUserFileName) != fileIn(before, kUserFileName)) {
    return "USER.CTL is neither the old user file nor the new one with USER.OLX the old";
  }
  return {};
}

// Another run puts its file under the run's temporary user file, or its new violation report, at
// each primitive of the night in turn: wherever that falls between the creation and the rename,
// the run stops with the line and 74, the other file left under its name and renamed nowhere;
// nowhere else does the act change anything.
TEST(SharedBoard, AnotherRunsFileUnderATemporaryNameIsNeverPutInPlace) {
  const Image before = lastNight();
  for (const Board& board : kBoards) {
    for (const std::string name : {kTemporaryUserFileName, kTemporaryViolationReportName}) {
      SCOPED_TRACE(std::string(board.what) + ", " + name);
      const Night whole = nightReplacedAt(board, before, name, 0);
      ASSERT_EQ(whole.exitCode, 0);
      size_t refusedBeforeTheSwap = 0;
      size_t refusedByTheSystem = 0;
      for (size_t call = 1; call <= whole.primitives; ++call) {
        const Night night = nightReplacedAt(board, before, name, call);
        EXPECT_EQ(wrongAfterReplacement(night, before, whole.left, name), "")
            << "replaced before primitive " << call << ", exit code " << night.exitCode;
        if (night.acted && fileIn(night.left, kUserFileName) == fileIn(before, kUserFileName)) {
          ++refusedBeforeTheSwap;
        }
        if (night.refused) ++refusedByTheSystem;
      }
#ifdef _WIN32
      // Windows: no other process may rename a file onto one the run holds open.
      if (!board.inMemory) {
        EXPECT_GT(refusedByTheSystem, 0u);
        EXPECT_EQ(refusedBeforeTheSwap, 0u);
        continue;
      }
#endif
      EXPECT_GT(refusedBeforeTheSwap, 0u);
      EXPECT_EQ(refusedByTheSystem, 0u);
    }
  }
}

// The same for install's E and its SKORV.$$$: SKORV.cfg is the old settings and the other file
// stays under its name (but where it came in the instant before the rename), or E wrote the new
// settings and nothing else happened.
TEST(SharedBoard, AnotherRunsFileUnderInstallsTemporaryIsNeverPutInPlace) {
  const Image before = lastNight();
  for (const Board& board : kBoards) {
    SCOPED_TRACE(board.what);
    const Night whole = nightReplacedAt(board, before, kSettingsTempName, 0, runInstallEShowing);
    ASSERT_EQ(whole.exitCode, 0);
    size_t refused = 0;
    for (size_t call = 1; call <= whole.primitives; ++call) {
      const Night e = nightReplacedAt(board, before, kSettingsTempName, call, runInstallEShowing);
      if (!e.acted || (e.actedBefore == "removeOpen" && e.exitCode == 0)) {
        EXPECT_EQ(e.exitCode, 0) << "primitive " << call;
        EXPECT_EQ(e.left, whole.left) << "primitive " << call;
        continue;
      }
      ++refused;
      EXPECT_EQ(e.exitCode, 74) << "primitive " << call;
      EXPECT_NE(e.console.find(std::string(kSettingsTempName) + kNotOwnLine), std::string::npos);
      Image expected = before;
      expected[kSettingsTempName] = kForeign;
      // A rename goes by the name on POSIX: the other file, moved in the instant between the
      // check and the rename, goes back under its name, and the settings it replaced are gone.
      if (e.actedBefore == "renameOpen") expected.erase(kConfigFileName);
      EXPECT_EQ(e.left, expected) << "primitive " << call;
    }
#ifdef _WIN32
    if (!board.inMemory) continue;
#endif
    EXPECT_GT(refused, 0u);
  }
}

// A file another program holds open through the night: a leftover temporary of its name is no
// leftover (75, nothing done), a USER.CTL a board node holds is not swapped away (79, nothing
// replaced); the board as it was, on every disk.
struct HeldCase : test_support::NamedCase {
  const char* held;
  bool leftover;  // a file of that name is put there first, as another run's
  int exitCode;
  std::string line;
};

const HeldCase kHeld[] = {
    {{"LeftoverTemporaryUserFile"},
     kTemporaryUserFileName,
     true,
     75,
     std::string(kTemporaryUserFileName) + kLeftoverHeldLine},
    {{"LeftoverTemporaryReport"},
     kTemporaryViolationReportName,
     true,
     75,
     std::string(kTemporaryViolationReportName) + kLeftoverHeldLine},
    {{"UserFile"}, kUserFileName, false, 79, kUserFileHeldLine},
};

TABLE_TEST(SharedBoardHeld, TheRunTouchesNothing, kHeld) {
  const HeldCase& c = GetParam();
  Image before = lastNight();
  if (c.leftover) before[c.held] = kForeign;
  for (const Board& board : kBoards) {
    SCOPED_TRACE(board.what);
    Night night;
    if (board.inMemory) {
      dos::MemoryDisk disk =
          diskWith(before, {.unnamedFiles = board.unnamedFiles, .anyOrder = false});
      disk.holdOpenElsewhere(c.held);
      {
        dos::UseFileSystem use(disk);
        night.exitCode = runNightShowing(night.console);
      }
      night.left = disk.now();
    } else {
      ScratchDirectory directory;
      putFiles(before);
      {
        // Another open of the file, shared as a program shares it: all a lease or an open that
        // shares nothing asks about.
        const std::ifstream holder(c.held, std::ios::binary);
        ASSERT_TRUE(holder.is_open());
        night.exitCode = runNightShowing(night.console);
      }
      night.left = filesHere();
    }
    EXPECT_EQ(night.exitCode, c.exitCode);
    EXPECT_NE(night.console.find(c.line), std::string::npos) << night.console;
    EXPECT_EQ(night.left, before);
  }
}

// A board node writes a user record in place while the night runs, just before the swap's check,
// the size unchanged: with its modification time new, or put back as a DOS program may. Either
// way the run sees the change and replaces nothing (76), the node's record kept.
struct NodeWriteCase : test_support::NamedCase {
  bool keepModifiedTime;
};
const NodeWriteCase kNodeWrites[] = {{{"WithANewModificationTime"}, false},
                                     {{"WithItsModificationTimePutBack"}, true}};

TABLE_TEST(SharedBoardNodeWrites, AUserFileChangedInPlaceIsNotSwappedAway, kNodeWrites) {
  const NodeWriteCase& c = GetParam();
  const Image before = lastNight();
  for (const bool unnamedFiles : {true, false}) {
    SCOPED_TRACE(unnamedFiles ? "with unnamed files" : "without unnamed files");
    std::vector<std::string> primitives;
    {
      dos::MemoryDisk disk = diskWith(before, {.unnamedFiles = unnamedFiles, .anyOrder = false});
      dos::FaultyFileSystem counted(disk);
      dos::UseFileSystem use(counted);
      ASSERT_EQ(runNight(), 0);
      primitives = counted.names();
    }
    // The swap's check opens USER.CTL alone first.
    const auto check = std::find(primitives.begin(), primitives.end(), "openAlone");
    ASSERT_NE(check, primitives.end());
    dos::MemoryDisk disk = diskWith(before, {.unnamedFiles = unnamedFiles, .anyOrder = false});
    dos::FaultyFileSystem actor(disk);
    const std::string record = "A NODE'S RECORD";
    actor.actAt(static_cast<size_t>(check - primitives.begin()) + 1,
                [&] { disk.writeElsewhere(kUserFileName, 0, record, c.keepModifiedTime); });
    Night night;
    {
      dos::UseFileSystem use(actor);
      night.exitCode = runNightShowing(night.console);
    }
    EXPECT_EQ(night.exitCode, 76);
    EXPECT_NE(night.console.find("USER.CTL changed during the run: nothing was replaced"),
              std::string::npos)
        << night.console;
    Image expected = before;
    expected[kUserFileName].replace(0, record.size(), record);
    EXPECT_EQ(withoutLockFile(disk.now()), expected);
  }
}

// A second run that the lock did not keep out, starting while the first writes its new user file
// (without a name where the file system allows, the empty $$USER!.CTL held meanwhile): the file
// of that name is no leftover to it, and stays.
TEST(SharedBoard, ATemporaryBeingWrittenIsNoLeftoverForAnotherRun) {
  ScratchDirectory directory;
  putFiles(lastNight());
  dos::File userFile;
  ASSERT_EQ(dos::openExisting(userFile, kUserFileName), dos::kOk);
  dos::Replacement first;
  ASSERT_EQ(
      dos::beginReplacement(
          first, kUserFileName, kTemporaryUserFileName,
          {.guarded = {}, .openedAs = &userFile.identity, .unnamedWhereAble = true, .into = {}}),
      dos::kOk);
  dos::File second;
  EXPECT_EQ(dos::createFresh(second, kTemporaryUserFileName), dos::kFileInUse);
  EXPECT_TRUE(std::filesystem::exists(kTemporaryUserFileName));
  dos::discardReplacement(first);
  EXPECT_FALSE(std::filesystem::exists(kTemporaryUserFileName));
}

}  // namespace
}  // namespace skorv::board_states
