// A board on a FAT disk reached through FUSE (fusefat), as one shared with a DOS machine may be: a
// file system that keeps no owners or modes, has no hard links, no rename that refuses to replace
// and no files without a name. Both programs work there, and a run that stops leaves no
// half-written
// $$USER!.CTL holding the disk's space.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/fault_board.h"
#include "tests/e2e/skorv_run.h"
#include "tests/support/harness/no_terminal.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// A FAT image of `kilobytes` mounted through fusefat in a scratch directory, the board a folder
// of it; unmounted at the end.
struct FatBoard {
  BoardDir mount;
  BoardDir board;  // the board's path is the folder on the FAT disk
  std::string skipReason;

  explicit FatBoard(int kilobytes) {
    if (geteuid() != 0) {
      skipReason = "mounting a FUSE file system needs root";
      return;
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0 || access("/usr/bin/fusefat", X_OK) != 0 ||
        access("/usr/sbin/mkfs.vfat", X_OK) != 0) {
      skipReason = "no /dev/fuse, fusefat or mkfs.vfat (scripts/packages lists them)";
      return;
    }
    const fs::path image = mount.path / "disk.fat";
    const fs::path point = mount.path / "disk";
    fs::create_directory(point);
    const std::string make = "/usr/sbin/mkfs.vfat -C '" + image.string() + "' " +
                             std::to_string(kilobytes) + " >/dev/null";
    const std::string attach =
        "/usr/bin/fusefat -o rw+ '" + image.string() + "' '" + point.string() + "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0 || std::system(attach.c_str()) != 0) {
      ADD_FAILURE() << "the FAT disk could not be made or mounted";
      return;
    }
    mounted = point;
    fs::remove_all(board.path);
    board.path = point / "GT";
    fs::create_directory(board.path);
  }
  ~FatBoard() {
    if (mounted.empty()) return;
    board.path.clear();  // gone with the disk
    umount2(mounted.c_str(), MNT_DETACH);
  }
  FatBoard(const FatBoard&) = delete;
  FatBoard& operator=(const FatBoard&) = delete;

 private:
  fs::path mounted;
};

TEST(FatBoard, ARewritingRunReplacesTheUserFile) {
  FatBoard fat(2048);
  if (!fat.skipReason.empty()) GTEST_SKIP() << fat.skipReason;
  const RewritingBoard b = rewritingBoard();
  putBoard(fat.board, b);
  const FinishedRun run = runSkorvIn(fat.board);
  EXPECT_EQ(run.status, exitedWith(0)) << dump(run.screen);
  EXPECT_TRUE(userFileReplaced(fat.board, b));
}

TEST(FatBoard, InstallWritesTheSettings) {
  FatBoard fat(2048);
  if (!fat.skipReason.empty()) GTEST_SKIP() << fat.skipReason;
  const NoTerminalRun install = runWithoutTerminal(
      {.program = builtProgram("install"), .directory = fat.board.path}, "1E", kProgramTimeout);
  EXPECT_EQ(install.status, exitedWith(0));
  const std::optional<std::string> settings = readFile(fat.board, "SKORV.cfg");
  ASSERT_TRUE(settings.has_value());
  EXPECT_EQ(settings->size(), 39u);
}

// FAT answers to a name in any case, and keeps the case a name was given: a board spelled in lower
// case keeps every file's spelling through a rewriting run and install's E, the new backup taking
// the user file's.
TEST(FatBoard, ABoardSpelledInLowerCaseKeepsItsSpelling) {
  FatBoard fat(2048);
  if (!fat.skipReason.empty()) GTEST_SKIP() << fat.skipReason;
  const RewritingBoard b = rewritingBoard();
  writeFile(fat.board, "skorv.cfg", b.config);
  writeFile(fat.board, "user.ctl", b.users);
  for (const char* name : {"skorv.bbs", "skorv.cbs", "skorv.rpt", "skorvoff.rpt"}) {
    writeFile(fat.board, name, "last night's");
  }
  const FinishedRun run = runSkorvIn(fat.board);
  EXPECT_EQ(run.status, exitedWith(0)) << dump(run.screen);
  const std::vector<std::string> spelled = {"skorv.bbs",    "skorv.cbs", "skorv.cfg", "skorv.rpt",
                                            "skorvoff.rpt", "user.ctl",  "user.olx"};
  EXPECT_EQ(entries(fat.board), spelled);
  EXPECT_TRUE(holds(fat.board, "user.ctl", b.newUsers));
  EXPECT_TRUE(holds(fat.board, "user.olx", b.users));

  const NoTerminalRun install = runWithoutTerminal(
      {.program = builtProgram("install"), .directory = fat.board.path}, "E", kProgramTimeout);
  EXPECT_EQ(install.status, exitedWith(0));
  EXPECT_EQ(entries(fat.board), spelled);
  EXPECT_TRUE(holds(fat.board, "skorv.cfg", b.config));
}

// The new user file does not fit on the disk: the run stops with 101, USER.CTL as it was, and the
// half-written $$USER!.CTL is gone, its space free again.
TEST(FatBoard, AFullDiskStopLeavesNoHalfWrittenUserFile) {
  FatBoard fat(512);
  if (!fat.skipReason.empty()) GTEST_SKIP() << fat.skipReason;
  const RewritingBoard b = rewritingBoard();
  std::string users;
  while (users.size() < 300 * 1024) users += b.users;
  writeFile(fat.board, kConfigFile, b.config);
  writeFile(fat.board, kUserFile, users);
  const FinishedRun run = runSkorvIn(fat.board);
  EXPECT_EQ(run.status, exitedWith(101)) << dump(run.screen);
  const int row = runtimeErrorRow(run.screen, 101);
  ASSERT_NE(row, 0) << dump(run.screen);
  EXPECT_NE(rowText(run.screen, row).find(kTemporary), std::string::npos) << dump(run.screen);
  EXPECT_TRUE(holds(fat.board, kUserFile, users));
  EXPECT_FALSE(fs::exists(fat.board.path / kTemporary));
}

}  // namespace
}  // namespace e2e
