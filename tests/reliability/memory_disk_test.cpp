// The disk in memory keeps what its model says a power cut may leave, no more and no less: the
// power-cut tests of the programs are only as strong as this.
#include "tests/support/disks/memory_disk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/dos/dos_file.h"
#include "platform/dos/file_replacement.h"
#include "tests/support/table_cases.h"

namespace dos {
namespace {

using Image = MemoryDisk::Image;

std::optional<std::string> fileIn(const Image& image, const std::string& path) {
  const auto found = image.find(path);
  if (found == image.end()) return std::nullopt;
  return found->second;
}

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

// Makes an empty file at the path directly through the disk, as a primitive.
void create(MemoryDisk& disk, const std::string& path) {
  OpenedFile opened;
  ASSERT_EQ(disk.createExclusive(path, opened), kOk) << path;
  ASSERT_EQ(disk.close(opened.handle), kOk);
}

// A board with a text directory on a mount of its own, where SKORV.RPT is a link to the report
// there, and a directory on the board's mount.
MemoryDisk boardWithLinkedReport() {
  MemoryDisk disk;
  disk.mount("/mnt/text");
  disk.addDirectory("text");
  disk.put("/mnt/text/SKORV.RPT", "old report");
  disk.putLink("SKORV.RPT", "/mnt/text/SKORV.RPT");
  return disk;
}

struct CrossingCase : test_support::NamedCase {
  std::string from;
  std::string to;
  bool replacing;
};
const CrossingCase kCrossings[] = {
    {{"IntoTheBoard"}, "/mnt/text/SKORV.RPT", "NEW.RPT", false},
    {{"OutOfTheBoard"}, "USER.CTL", "/mnt/text/USER.CTL", false},
    {{"ReplacingAFileThere"}, "USER.CTL", "/mnt/text/SKORV.RPT", true},
};

TABLE_TEST(MemoryDiskMounts, ARenameFromOneMountToAnotherIsRefusedAndChangesNothing, kCrossings) {
  const CrossingCase& c = GetParam();
  MemoryDisk disk = boardWithLinkedReport();
  disk.put("USER.CTL", "users");
  const Image before = disk.now();
  const Error e =
      c.replacing ? disk.renameReplacing(c.from, c.to) : disk.renameNoReplace(c.from, c.to);
  EXPECT_EQ(e, kAccessDenied);
  EXPECT_EQ(disk.now(), before);
  EXPECT_EQ(disk.statesAfterPowerCut(), std::vector<Image>{before});
}

TEST(MemoryDiskMounts, AFileWithoutANameIsGivenNoneOnAnotherMount) {
  MemoryDisk disk = boardWithLinkedReport();
  OpenedFile unnamed;
  ASSERT_EQ(disk.createUnnamed(unnamed), kOk);
  EXPECT_EQ(disk.linkUnnamed(unnamed.handle, "/mnt/text/$$SKORV!.RPT"), kAccessDenied);
  EXPECT_EQ(disk.linkUnnamed(unnamed.handle, "text/$$SKORV!.RPT"), kOk);
  EXPECT_EQ(disk.close(unnamed.handle), kOk);
  EXPECT_EQ(fileIn(disk.now(), "text/$$SKORV!.RPT"), "");
  EXPECT_FALSE(fileIn(disk.now(), "/mnt/text/$$SKORV!.RPT"));
}

TEST(MemoryDiskLinks, OpenAndLookUpFollowALinkToTheFileAtItsEnd) {
  MemoryDisk disk = boardWithLinkedReport();
  disk.put("text/SKORV.BBS", "bulletin");
  disk.putLink("text/NEXT.BBS", "SKORV.BBS");  // relative to its own directory
  disk.putLink("SKORV.BBS", "text/NEXT.BBS");  // a link to a link
  disk.putLink("GONE.RPT", "/mnt/text/GONE.RPT");
  for (const auto& [entry, end, device] :
       {std::tuple{"SKORV.RPT", "/mnt/text/SKORV.RPT", 2}, {"SKORV.BBS", "text/SKORV.BBS", 1}}) {
    SCOPED_TRACE(entry);
    OpenedFile opened;
    ASSERT_EQ(disk.openRegular(entry, false, opened), kOk);
    EXPECT_TRUE(opened.throughLink);
    EXPECT_EQ(opened.reached, end);
    EXPECT_EQ(opened.directory, -1);
    EXPECT_EQ(opened.identity.device, static_cast<uint64_t>(device));
    EntryStatus itself;
    EntryStatus reached;
    ASSERT_EQ(disk.lookUp(entry, false, itself), kOk);
    ASSERT_EQ(disk.lookUp(entry, true, reached), kOk);
    EXPECT_EQ(itself.kind, EntryKind::kLink);
    EXPECT_EQ(reached.kind, EntryKind::kRegular);
    EXPECT_EQ(reached.identity.inode, opened.identity.inode);
    EXPECT_EQ(disk.close(opened.handle), kOk);
    LockResult alone = LockResult::kUnsupported;
    EXPECT_EQ(disk.openAlone(entry, opened, alone), kAccessDenied) << "a link is not followed";
  }
  OpenedFile opened;
  EXPECT_EQ(disk.openRegular("GONE.RPT", false, opened), kFileNotFound);
  EXPECT_EQ(disk.openRegular("nowhere/SKORV.RPT", false, opened), kPathNotFound);
  EXPECT_EQ(disk.createExclusive("SKORV.RPT", opened), kAccessDenied) << "never through a link";
}

// The DOS layer's replacement of a linked file: made beside the file at the link's end, renamed
// there, the link left as it is; only a sync of that directory puts the rename on the disk.
TEST(MemoryDiskLinks, AReplacementThroughALinkIsPutInPlaceAtItsEndAndSyncedThere) {
  MemoryDisk disk = boardWithLinkedReport();
  {
    UseFileSystem use(disk);
    Replacement r;
    ASSERT_EQ(beginReplacement(r, "SKORV.RPT", "$$SKORV!.RPT"), kOk);
    EXPECT_EQ(r.temporary, "/mnt/text/$$SKORV!.RPT");
    ASSERT_EQ(write(r.file, "new report"), kOk);
    ASSERT_FALSE(finishWriting(r).failed());
    ASSERT_FALSE(putInPlace(r).failed());
    ASSERT_EQ(syncDirectory(), kOk);
  }
  const Image renamed = {{"SKORV.RPT", MemoryDisk::linkTo("/mnt/text/SKORV.RPT")},
                         {"/mnt/text/SKORV.RPT", "new report"}};
  EXPECT_EQ(disk.now(), renamed);
  EXPECT_TRUE(comesBackAs(disk, renamed));
  EXPECT_TRUE(comesBackAs(disk, {{"SKORV.RPT", MemoryDisk::linkTo("/mnt/text/SKORV.RPT")},
                                 {"/mnt/text/SKORV.RPT", "old report"}}))
      << "the board's sync is not the text directory's";
  ASSERT_EQ(disk.syncDirectory("/mnt/text"), kOk);
  EXPECT_EQ(disk.statesAfterPowerCut(), std::vector<Image>{renamed});
}

TEST(MemoryDiskDirectories, ASyncOfOneDirectoryLeavesAnothersChangesPending) {
  MemoryDisk disk;
  disk.addDirectory("text");
  create(disk, "A.TXT");
  create(disk, "text/B.TXT");
  ASSERT_EQ(disk.syncDirectory("text"), kOk);
  // One mount keeps its changes in order: A.TXT, made first, is not yet on the disk although
  // B.TXT, made after it in the other directory, is.
  EXPECT_TRUE(comesBackAs(disk, {{"text/B.TXT", ""}}));
  EXPECT_TRUE(comesBackAs(disk, {{"A.TXT", ""}, {"text/B.TXT", ""}}));
  EXPECT_EQ(disk.statesAfterPowerCut().size(), 2u);
  EXPECT_EQ(disk.syncDirectory("elsewhere"), kFileNotFound);
}

// The swap's two renames with no directory sync between them, then the sync.
void swapWithoutSyncBetween(MemoryDisk& disk) {
  disk.put("USER.CTL", "old");
  disk.put("$$USER!.CTL", "new");
  ASSERT_EQ(disk.renameNoReplace("USER.CTL", "USER.OLX"), kOk);
  ASSERT_EQ(disk.renameNoReplace("$$USER!.CTL", "USER.CTL"), kOk);
}

struct OrderCase : test_support::NamedCase {
  bool anyOrder;
  bool secondWithoutFirst;  // the second rename may come back without the first
};
const OrderCase kOrders[] = {{{"InOrder"}, false, false}, {{"InAnyOrder"}, true, true}};

TABLE_TEST(MemoryDiskSwapOrders, TheSecondRenameSurvivesWithoutTheFirstOnlyInAnyOrder, kOrders) {
  const OrderCase& c = GetParam();
  MemoryDisk disk;
  if (c.anyOrder) disk.changesInAnyOrder();
  swapWithoutSyncBetween(disk);
  // The old user file lost: the new one took its name.
  EXPECT_EQ(comesBackAs(disk, {{"USER.CTL", "new"}}), c.secondWithoutFirst);
  EXPECT_TRUE(comesBackAs(disk, {{"USER.CTL", "old"}, {"$$USER!.CTL", "new"}}));
  EXPECT_TRUE(comesBackAs(disk, {{"USER.OLX", "old"}, {"$$USER!.CTL", "new"}}));
  EXPECT_TRUE(comesBackAs(disk, {{"USER.OLX", "old"}, {"USER.CTL", "new"}}));
  EXPECT_EQ(disk.statesAfterPowerCut().size(), c.anyOrder ? 4u : 3u);
}

// n files made in the board's directory, none synced: the states a cut may leave, each a subset
// of the n creations (the files are empty, so their data adds none). Up to kExactChanges every
// subset; beyond it, for n = 12: 79 that keep at most two (1 + 12 + 66), 79 that lose at most
// two, and the 13 first parts less the 6 already among those (of 0, 1, 2, 10, 11 and 12).
struct SubsetCase : test_support::NamedCase {
  size_t files;
  bool anyOrder;
  size_t states;
};
const SubsetCase kSubsets[] = {
    {{"ThreeInOrder"}, 3, false, 4},
    {{"ThreeInAnyOrder"}, 3, true, 8},
    {{"AsManyAsAreTriedExactly"}, MemoryDisk::kExactChanges, true, 1024},
    {{"TwoMoreThanThat"}, MemoryDisk::kExactChanges + 2, true, 165},
};

TABLE_TEST(MemoryDiskSubsets, ACutKeepsTheSubsetsOfTheChangesItsModeAllows, kSubsets) {
  const SubsetCase& c = GetParam();
  MemoryDisk disk;
  if (c.anyOrder) disk.changesInAnyOrder();
  std::vector<std::string> names;
  for (size_t i = 0; i < c.files; ++i) {
    names.push_back("F" + std::to_string(i) + ".TXT");
    create(disk, names.back());
  }
  EXPECT_EQ(disk.statesAfterPowerCut().size(), c.states);
  // Only the last made, and all but the first: ways out of order that any bound keeps.
  EXPECT_EQ(comesBackAs(disk, {{names.back(), ""}}), c.anyOrder);
  Image allButFirst;
  for (size_t i = 1; i < c.files; ++i) allButFirst[names[i]] = "";
  EXPECT_EQ(comesBackAs(disk, allButFirst), c.anyOrder);
}

}  // namespace
}  // namespace dos
