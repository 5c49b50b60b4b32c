// The disk in memory keeps what its model says a power cut may leave, no more and no less: the
// power-cut tests of the programs are only as strong as this.
#include "tests/support/disks/memory_disk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos/dos_file.h"
#include "platform/dos/file_replacement.h"

namespace dos {
namespace {

using Image = MemoryDisk::Image;

bool comesBackAs(const MemoryDisk& disk, const Image& image) {
  const std::vector<Image> states = disk.statesAfterPowerCut();
  return std::find(states.begin(), states.end(), image) != states.end();
}

// Replaces OLD.TXT with `bytes` the way the programs do, optionally skipping the sync of the new
// file or of the directory.
void replace(const std::string& bytes, bool syncFile, bool syncTheDirectory) {
  Replacement r;
  ASSERT_EQ(beginReplacement(r, "OLD.TXT", "$$NEW.TMP"), kOk);
  ASSERT_EQ(write(r.file, bytes), kOk);
  ASSERT_EQ(syncFile ? sync(r.file) : flush(r.file), kOk);
  ASSERT_EQ(close(r.file), kOk);
  ASSERT_FALSE(putInPlace(r).failed());
  if (syncTheDirectory) {
    ASSERT_EQ(syncDirectory(), kOk);
  }
}

const std::string kLong(3 * MemoryDisk::kBlockSize, 'n');

TEST(MemoryDisk, AReplacementSyncedThenRenamedThenTheDirectorySyncedComesBackNew) {
  MemoryDisk disk;
  disk.put("OLD.TXT", "old");
  {
    UseFileSystem use(disk);
    replace(kLong, true, true);
  }
  const std::vector<Image> only = {{{"OLD.TXT", kLong}}};
  EXPECT_EQ(disk.statesAfterPowerCut(), only);
}

TEST(MemoryDisk, ARenameBeforeTheDirectoryIsSyncedMayBeLost) {
  MemoryDisk disk;
  disk.put("OLD.TXT", "old");
  {
    UseFileSystem use(disk);
    replace(kLong, true, false);
  }
  EXPECT_TRUE(comesBackAs(disk, {{"OLD.TXT", kLong}}));
  EXPECT_TRUE(comesBackAs(disk, {{"OLD.TXT", "old"}}));
  // The temporary's creation is kept, its rename lost.
  EXPECT_TRUE(comesBackAs(disk, {{"OLD.TXT", "old"}, {"$$NEW.TMP", kLong}}));
}

TEST(MemoryDisk, DataNotSyncedMayBeLostOrKeptInPartInWholeBlocks) {
  MemoryDisk disk;
  disk.put("OLD.TXT", "old");
  {
    UseFileSystem use(disk);
    replace(kLong, false, true);
  }
  const std::string block(MemoryDisk::kBlockSize, 'n');
  const std::string hole(MemoryDisk::kBlockSize, '\0');
  EXPECT_TRUE(comesBackAs(disk, {{"OLD.TXT", ""}}));
  EXPECT_TRUE(comesBackAs(disk, {{"OLD.TXT", kLong}}));
  EXPECT_TRUE(comesBackAs(disk, {{"OLD.TXT", block + hole + block}}));
  EXPECT_FALSE(comesBackAs(disk, {{"OLD.TXT", "old"}}));
}

TEST(MemoryDisk, OnceThePowerIsGoneNothingChanges) {
  MemoryDisk disk;
  disk.put("OLD.TXT", "old");
  disk.cutPowerAfter(1);
  UseFileSystem use(disk);
  EXPECT_TRUE(entryExists("OLD.TXT"));
  EXPECT_EQ(erase("OLD.TXT"), kDriveNotReady);
  File f;
  EXPECT_EQ(createFresh(f, "NEW.TXT"), kDriveNotReady);
  EXPECT_EQ(disk.now(), (Image{{"OLD.TXT", "old"}}));
  const std::vector<Image> only = {{{"OLD.TXT", "old"}}};
  EXPECT_EQ(disk.statesAfterPowerCut(), only);
}

}  // namespace
}  // namespace dos
