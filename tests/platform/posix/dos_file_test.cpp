#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>

#include "platform/dos/dos_file.h"
#include "platform/dos/file_replacement.h"
#include "platform/dos/file_system.h"
#include "tests/platform/dos_operations.h"
#include "tests/support/raw_files_test.h"

namespace dos {
namespace {

using test_support::Bytes;

constexpr size_t kRecord = 176;
constexpr size_t kBuffer = 256 * 1024;  // the size of the File's buffers

Bytes randomBytes(size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes bytes(count);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
  return bytes;
}

class DosFile : public test_support::RawFilesTest {};

// --- Opening and creating ---------------------------------------------------------------------

TEST_F(DosFile, AnyWriteBitMakesAFileWritable) {
  for (const mode_t mode : {mode_t{0200}, mode_t{0020}, mode_t{0002}}) {
    put("USER.CTL", "x");
    ASSERT_EQ(chmod("USER.CTL", mode), 0);
    File f;
    EXPECT_EQ(openExisting(f, "USER.CTL"), kOk) << std::oct << mode;
    EXPECT_EQ(close(f), kOk);
  }
}

// A FIFO, a device or a socket in the place of a board file is refused at once: an open never
// waits for a FIFO's writer, and nothing is read from or written to a device.
TEST_F(DosFile, FileThatIsNotARegularOneIsRefusedWithoutWaiting) {
  const struct {
    const char* label;
    void (*make)();
  } cases[] = {
      {"a FIFO", [] { ASSERT_EQ(mkfifo("USER.CTL", 0666), 0); }},
      {"a link to /dev/zero", [] { ASSERT_EQ(symlink("/dev/zero", "USER.CTL"), 0); }},
      {"a link to a FIFO elsewhere",
       [] {
         ASSERT_EQ(mkfifo("FIFO", 0666), 0);
         ASSERT_EQ(symlink("FIFO", "USER.CTL"), 0);
       }},
  };
  for (const auto& c : cases) {
    c.make();
    for (const Operation& operation : {kOpenExisting, kOpenForReading, kReplace})
      EXPECT_EQ(operation.run(), kAccessDenied) << operation.what << " on " << c.label;
    std::filesystem::remove("USER.CTL");
    std::filesystem::remove("FIFO");
  }
}

TEST_F(DosFile, OpeningThroughASymbolicLinkIsKnown) {
  put("REAL.CTL", "users");
  ASSERT_EQ(symlink("REAL.CTL", "USER.CTL"), 0);
  put("SKORV.CFG", "config");
  for (const auto& [name, linked] : {std::pair{"USER.CTL", true}, std::pair{"SKORV.CFG", false}}) {
    File f;
    ASSERT_EQ(openExisting(f, name), kOk);
    EXPECT_EQ(f.throughLink, linked) << name;
    EXPECT_EQ(close(f), kOk);
  }
}

// The descriptors this process holds now.
size_t openDescriptors() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// A file reached through a link holds the directory it lies in while its File, then the
// Replacement made beside it, reaches it by path: to the sync of that directory, and not a moment
// longer, a refused open included.
TEST_F(DosFile, ALinkedFileHoldsItsDirectoryOnlyWhileItIsUsed) {
  std::filesystem::create_directory("text");
  put("text/SKORV.RPT", "last night");
  putReadOnly("text/OLD.RPT", "kept");
  ASSERT_EQ(symlink("text/SKORV.RPT", "SKORV.RPT"), 0);
  ASSERT_EQ(symlink("text/OLD.RPT", "OLD.RPT"), 0);
  const size_t before = openDescriptors();
  {
    Replacement report;
    ASSERT_EQ(beginReplacement(report, "SKORV.RPT", "$$SKORV.RPT"), kOk);
    EXPECT_EQ(report.target.rfind("/proc/self/fd/", 0), 0u) << report.target;
    ASSERT_EQ(write(report.file, "tonight"), kOk);
    ASSERT_FALSE(finishWriting(report).failed());
    ASSERT_FALSE(putInPlace(report).failed());
    EXPECT_EQ(syncDirectory(report.directory), kOk);
  }
  EXPECT_EQ(text("text/SKORV.RPT"), "tonight");
  File readOnly;
  EXPECT_EQ(openExisting(readOnly, "OLD.RPT"), kAccessDenied);
  EXPECT_EQ(openDescriptors(), before);
}

// A symbolic link to a guarded file is another name of it (a hard link: the contract tests).
TEST_F(DosFile, AReplacementRefusesAGuardedFileThroughASymbolicLink) {
  put("USER.CTL", "users");
  FileIdentity userFile;
  ASSERT_EQ(identityOf("USER.CTL", userFile), kOk);
  const std::vector<FileIdentity> guarded = {userFile};
  ASSERT_EQ(symlink("USER.CTL", "SOFT.RPT"), 0);
  Replacement refused;
  EXPECT_EQ(beginReplacement(refused, "SOFT.RPT", "$$SOFT.RPT", guarded), kAccessDenied);
  EXPECT_EQ(refused.file.fd, -1);
  EXPECT_EQ(text("USER.CTL"), "users");
  EXPECT_FALSE(std::filesystem::exists("$$SOFT.RPT"));
}

// A fresh file is its owner's alone until it is given the mode of the file it stands in for; as
// root, its owner and group too.
TEST_F(DosFile, FreshFileTakesOwnerAndModeOfItsModel) {
  const mode_t saved = umask(0);
  File f;
  ASSERT_EQ(createFresh(f, "NEW.CTL"), kOk);
  umask(saved);
  struct stat status {};
  ASSERT_EQ(stat("NEW.CTL", &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  const bool root = geteuid() == 0;
  const FileIdentity model{
      .owner = root ? 4321u : geteuid(), .group = root ? 8765u : getegid(), .mode = 0640};
  ASSERT_EQ(copyOwnerAndMode(f, model), kOk);
  ASSERT_EQ(stat("NEW.CTL", &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(status.st_uid, model.owner);
  EXPECT_EQ(status.st_gid, model.group);
  EXPECT_EQ(close(f), kOk);
}

TEST_F(DosFile, SpelledLikeCopiesTheCaseLetterByLetter) {
  const struct {
    const char* model;
    const char* spelled;
  } cases[] = {
      {"USER.CTL", "USER.OLX"},
      {"user.ctl", "user.olx"},
      {"User.Ctl", "User.Olx"},
      {"uSER", "uSER.OLX"},
  };
  for (const auto& c : cases) EXPECT_EQ(spelledLike("USER.OLX", c.model), c.spelled) << c.model;
}

TEST_F(DosFile, MissingFileIsNotFound) {
  for (const Operation& operation : {kOpenExisting, kOpenForReading, kErase})
    EXPECT_EQ(operation.run(), kFileNotFound) << operation.what;
  EXPECT_TRUE(listing().empty());
}

TEST_F(DosFile, OpensTheEntryOfAnyCaseAndRemembersBothNames) {
  put("SKORV.cfg", "config");
  for (const auto& open : {openExisting, openForReading}) {
    File f;
    ASSERT_EQ(open(f, "SKORV.CFG"), kOk);
    EXPECT_EQ(f.name, "SKORV.CFG");
    EXPECT_EQ(f.entry, "SKORV.cfg");
    EXPECT_EQ(f.size, 6u);
    Bytes got(6);
    EXPECT_EQ(readExact(f, got), kOk);
    EXPECT_EQ(std::string(got.begin(), got.end()), "config");
    EXPECT_EQ(close(f), kOk);
  }
}

static_assert(!std::is_copy_constructible_v<File> && !std::is_copy_assignable_v<File>,
              "a copied File would be a second owner of its descriptor");

TEST_F(DosFile, AMovedFileIsOwnedByItsNewHolderAlone) {
  File first;
  ASSERT_EQ(createFresh(first, "MOVED.TXT"), kOk);
  ASSERT_EQ(write(first, "held"), kOk);
  File second = std::move(first);
  EXPECT_EQ(first.fd, -1);
  EXPECT_EQ(close(first), kFileNotOpen);  // nothing left to close or to flush
  EXPECT_EQ(close(second), kOk);
  EXPECT_EQ(text("MOVED.TXT"), "held");
}

// A run that stops leaves its files unclosed: they give up their descriptors as they go, and
// what was only buffered is not written, as at any stop.
TEST_F(DosFile, AFileThatGoesUnclosedClosesItsDescriptorAndWritesNothingBuffered) {
  int fd = -1;
  {
    File f;
    ASSERT_EQ(createFresh(f, "LEFT.TXT"), kOk);
    ASSERT_EQ(write(f, "buffered"), kOk);
    fd = f.fd;
  }
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(text("LEFT.TXT"), "");
}

TEST_F(DosFile, AReplacementOfAnotherCaseTakesThatEntry) {
  put("user.ctl", "an older and longer user file");
  Replacement r;
  ASSERT_EQ(beginReplacement(r, "USER.CTL", "$$USER.TMP"), kOk);
  EXPECT_EQ(r.target, "user.ctl");
  EXPECT_EQ(r.file.size, 0u);
  EXPECT_TRUE(atEnd(r.file));
  EXPECT_EQ(write(r.file, std::string_view("new")), kOk);
  EXPECT_EQ(close(r.file), kOk);
  EXPECT_FALSE(putInPlace(r).failed());
  EXPECT_EQ(listing(), std::vector<std::string>{"user.ctl"});
  EXPECT_EQ(text("user.ctl"), "new");
}

TEST_F(DosFile, ANewFileInPlaceHasTheUmaskApplied) {
  const mode_t saved = umask(022);
  Replacement r;
  EXPECT_EQ(beginReplacement(r, "SKORV.RPT", "$$SKORV.TMP"), kOk);
  EXPECT_EQ(close(r.file), kOk);
  EXPECT_FALSE(putInPlace(r).failed());
  struct stat status {};
  ASSERT_EQ(stat("SKORV.RPT", &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
  umask(saved);
}

TEST_F(DosFile, AFileCreatedReadOnlyByTheUmaskIsStillWrittenByItsCreator) {
  const mode_t saved = umask(0222);
  Replacement r;
  EXPECT_EQ(beginReplacement(r, "SKORV.RPT", "$$SKORV.TMP"), kOk);
  EXPECT_EQ(writeTextLine(r.file, "report"), kOk);
  EXPECT_EQ(close(r.file), kOk);
  EXPECT_FALSE(putInPlace(r).failed());
  umask(saved);
  EXPECT_EQ(text("SKORV.RPT"), "report\r\n");
}

TEST_F(DosFile, DescriptorsAreClosedOnExec) {
  put("USER.CTL", "x");
  File f;
  ASSERT_EQ(openExisting(f, "USER.CTL"), kOk);
  EXPECT_NE(fcntl(f.fd, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_EQ(close(f), kOk);
}

// --- Reading ----------------------------------------------------------------------------------

TEST_F(DosFile, PartialLastRecordIsAShortReadThatConsumesNothing) {
  const Bytes all = randomBytes(3 * kRecord + 50, 1);
  put("USER.CTL", all);
  File f;
  ASSERT_EQ(openExisting(f, "USER.CTL"), kOk);
  Bytes record(kRecord);
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_FALSE(atEnd(f)) << i;
    ASSERT_EQ(readExact(f, record), kOk) << i;
    EXPECT_TRUE(std::equal(record.begin(), record.end(), all.begin() + long(i * kRecord))) << i;
  }
  EXPECT_FALSE(atEnd(f));  // 50 bytes are left
  EXPECT_EQ(readExact(f, record), kShortRead);
  EXPECT_EQ(f.position, 3 * kRecord);
  EXPECT_EQ(readExact(f, record), kShortRead);  // and again: still nothing consumed
  Bytes tail(50);
  ASSERT_EQ(readExact(f, tail), kOk);
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), all.end() - 50));
  EXPECT_TRUE(atEnd(f));
  EXPECT_EQ(close(f), kOk);
}

TEST_F(DosFile, EmptyFileIsAtEndAndGivesAShortRead) {
  put("SKORV.CFG", Bytes{});
  File f;
  ASSERT_EQ(openExisting(f, "SKORV.CFG"), kOk);
  EXPECT_TRUE(atEnd(f));
  Bytes record(39);
  EXPECT_EQ(readExact(f, record), kShortRead);
  EXPECT_EQ(close(f), kOk);
}

TEST_F(DosFile, RecordsAcrossManyBuffersReadBackExactly) {
  // Not a multiple of the record size, so records straddle every buffer boundary.
  const size_t count = (3 * kBuffer) / kRecord + 7;
  const Bytes all = randomBytes(count * kRecord, 2);
  put("USER.CTL", all);
  File f;
  ASSERT_EQ(openExisting(f, "USER.CTL"), kOk);
  EXPECT_EQ(f.size, all.size());
  Bytes record(kRecord);
  size_t read = 0;
  while (!atEnd(f)) {
    ASSERT_EQ(readExact(f, record), kOk) << read;
    ASSERT_TRUE(std::equal(record.begin(), record.end(), all.begin() + long(read * kRecord)))
        << "record " << read;
    ++read;
  }
  EXPECT_EQ(read, count);
  EXPECT_EQ(close(f), kOk);
}

// A user file past 2 GiB (sparse here, so it costs no disk) is read to its end on every host,
// 32-bit ones included: offsets and sizes are 64-bit.
TEST_F(DosFile, AFilePastTwoGibibytesIsReadToItsEnd) {
  constexpr uint64_t kRecords = (uint64_t{1} << 31) / kRecord + 2;
  constexpr uint64_t kSize = kRecords * kRecord;
  const Bytes last = randomBytes(kRecord, 31);
  {
    const int fd = ::open("USER.CTL", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, last.data(), last.size(), static_cast<off_t>(kSize - kRecord)),
              static_cast<ssize_t>(kRecord));
    ASSERT_EQ(::close(fd), 0);
  }
  File f;
  ASSERT_EQ(openExisting(f, "USER.CTL"), kOk);
  EXPECT_EQ(f.size, kSize);
  std::span<const uint8_t> record;
  ASSERT_EQ(readInPlace(f, kRecord, record), kOk);
  // Where a reader of every record would be two records before the end: the holes before it are
  // not read through, one at a time.
  f.position = kSize - 2 * kRecord;
  f.readPos = f.readEnd = 0;
  ASSERT_EQ(readInPlace(f, kRecord, record), kOk);
  EXPECT_TRUE(std::all_of(record.begin(), record.end(), [](uint8_t b) { return b == 0; }));
  ASSERT_EQ(readInPlace(f, kRecord, record), kOk);
  EXPECT_TRUE(std::equal(record.begin(), record.end(), last.begin(), last.end()));
  EXPECT_TRUE(atEnd(f));
  EXPECT_EQ(readInPlace(f, kRecord, record), kShortRead);
  EXPECT_EQ(close(f), kOk);
}

TEST_F(DosFile, ReadLargerThanTheBufferWorks) {
  const Bytes all = randomBytes(kBuffer * 2 + 11, 3);
  put("BIG.DAT", all);
  File f;
  ASSERT_EQ(openForReading(f, "BIG.DAT"), kOk);
  Bytes head(5);
  ASSERT_EQ(readExact(f, head), kOk);
  Bytes rest(all.size() - 5);
  ASSERT_EQ(readExact(f, rest), kOk);
  EXPECT_TRUE(std::equal(rest.begin(), rest.end(), all.begin() + 5));
  EXPECT_TRUE(atEnd(f));
  EXPECT_EQ(close(f), kOk);
}

// A long file the system's cache does not hold is read past it where the file system takes that,
// and every record comes out as stored, the last one short of a block included.
TEST_F(DosFile, ALongFileNotInTheCacheIsReadPastItAsStored) {
  Bytes all = randomBytes(16 * 1024 * 1024 + 5 * kRecord, 4);
  put("USER.CTL", all);
  {
    // Its pages written out and dropped from the cache; then a node changes one record, which
    // only the cache holds yet: the read past the cache sees it all the same.
    const int fd = ::open("USER.CTL", O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fdatasync(fd), 0);
    ASSERT_EQ(::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0);
    const Bytes changed = randomBytes(kRecord, 5);
    const size_t at = 3 * 1024 * 1024 + 7 * kRecord;
    ASSERT_EQ(::pwrite(fd, changed.data(), kRecord, static_cast<off_t>(at)),
              static_cast<ssize_t>(kRecord));
    std::copy(changed.begin(), changed.end(), all.begin() + static_cast<long>(at));
    ::close(fd);
  }
  File f;
  ASSERT_EQ(openForReading(f, "USER.CTL"), kOk);
  bool wentPast = false;
  for (size_t at = 0; at < all.size(); at += kRecord) {
    std::span<const uint8_t> record;
    ASSERT_EQ(readInPlace(f, std::min(kRecord, all.size() - at), record), kOk) << "at " << at;
    ASSERT_TRUE(std::equal(record.begin(), record.end(), all.begin() + static_cast<long>(at)))
        << "at " << at;
    wentPast = wentPast || (::fcntl(f.fd, F_GETFL) & O_DIRECT) != 0;
  }
  EXPECT_TRUE(atEnd(f));
  EXPECT_EQ(close(f), kOk);
  if (!wentPast)
    GTEST_SKIP() << "this system cannot tell what its cache holds, or reads through it";
}

// --- Writing ----------------------------------------------------------------------------------

TEST_F(DosFile, WritesOfEverySizeRoundTripByteExact) {
  const size_t totals[] = {0, 1, kRecord, kBuffer - 1, kBuffer, kBuffer + 1, 4 * kBuffer + 3};
  // Chunk sizes taken in turn; the last mixes small writes with writes past the buffer.
  const std::vector<size_t> patterns[] = {
      {1}, {kRecord}, {4096}, {kBuffer - 1}, {kBuffer + 17}, {3, kBuffer + 17, kRecord},
  };
  uint32_t seed = 10;
  for (const size_t total : totals) {
    for (const std::vector<size_t>& pattern : patterns) {
      if (pattern == std::vector<size_t>{1} && total > kBuffer + 1) continue;  // slow, adds nothing
      const Bytes all = randomBytes(total, ++seed);
      File f;
      ASSERT_EQ(createFresh(f, "$$USER!.CTL"), kOk);
      for (size_t at = 0, turn = 0; at < total; ++turn) {
        const size_t n = std::min(pattern[turn % pattern.size()], total - at);
        ASSERT_EQ(write(f, std::span(all).subspan(at, n)), kOk) << total << " at " << at;
        at += n;
      }
      EXPECT_EQ(f.size, total);
      EXPECT_EQ(f.position, total);
      EXPECT_EQ(close(f), kOk);
      EXPECT_EQ(contents("$$USER!.CTL"), all) << "total " << total << " first chunk " << pattern[0];
    }
  }
}

uint64_t sizeOf(const char* name) {
  struct stat status {};
  EXPECT_EQ(stat(name, &status), 0);
  return static_cast<uint64_t>(status.st_size);
}

// Records placed in write space where they fit and written where they do not make the same file,
// with the buffer handed to the system at the same offsets, as writing every record.
TEST_F(DosFile, WriteSpaceFillsTheFileLikeWrite) {
  const size_t count = 3 * kBuffer / kRecord + 5;
  const Bytes all = randomBytes(count * kRecord, 99);
  File f;
  ASSERT_EQ(createFresh(f, "$$USER!.CTL"), kOk);
  size_t placed = 0;
  size_t refused = 0;
  for (size_t i = 0; i < count; ++i) {
    const std::span<const uint8_t> record = std::span(all).subspan(i * kRecord, kRecord);
    const uint64_t sizeOnDisk = sizeOf("$$USER!.CTL");
    if (const std::span<uint8_t> space = writeSpace(f, kRecord); !space.empty()) {
      ASSERT_EQ(space.size(), kRecord);
      std::copy(record.begin(), record.end(), space.begin());
      ++placed;
      EXPECT_EQ(sizeOf("$$USER!.CTL"), sizeOnDisk) << "record " << i;
    } else {
      ASSERT_EQ(write(f, record), kOk);
      ++refused;
      // The record that fills the buffer: the buffer goes out whole.
      EXPECT_EQ(sizeOf("$$USER!.CTL"), (i + 1) * kRecord / kBuffer * kBuffer) << "record " << i;
    }
    EXPECT_EQ(f.position, (i + 1) * kRecord);
    EXPECT_EQ(f.size, (i + 1) * kRecord);
  }
  // Every record that fills the buffer is refused space; which others are is the buffer's
  // business, as long as every byte lands.
  EXPECT_GE(refused, count * kRecord / kBuffer);
  EXPECT_GT(placed, 0u);
  EXPECT_EQ(close(f), kOk);
  EXPECT_EQ(contents("$$USER!.CTL"), all);
}

uint64_t allocatedBytes(const File& f) {
  struct stat status {};
  EXPECT_EQ(fstat(f.fd, &status), 0);
  return static_cast<uint64_t>(status.st_blocks) * 512;
}

// True for a file in memory (tmpfs).
bool inMemory(int fd) {
  struct statfs kind {};
  return fstatfs(fd, &kind) == 0 && kind.f_type == TMPFS_MAGIC;
}

// Whether this file system reserves blocks (a disk, not memory), and with the ample room a
// reservation asks for.
bool reservesSpace(const File& f) {
  struct statvfs disk {};
  return !inMemory(f.fd) && fallocate(f.fd, FALLOC_FL_KEEP_SIZE, 0, 1) == 0 &&
         fstatvfs(f.fd, &disk) == 0 && disk.f_bavail * disk.f_frsize > 256 * 1024 * 1024;
}

// A reservation allocates the blocks ahead of the writes but leaves the file's size and contents
// to them; a reservation no larger than the file does nothing.
TEST_F(DosFile, ReservedSpaceIsAllocatedWithoutChangingTheFile) {
  constexpr uint64_t kReserved = 8 * kBuffer;
  const Bytes all = randomBytes(kReserved, 7);
  File f;
  ASSERT_EQ(createFresh(f, "$$USER!.CTL"), kOk);
  ASSERT_EQ(write(f, std::span(all).first(kRecord)), kOk);
  ASSERT_EQ(flush(f), kOk);
  const uint64_t before = allocatedBytes(f);
  reserveSpace(f, kRecord);
  EXPECT_EQ(allocatedBytes(f), before);
  if (!reservesSpace(f)) GTEST_SKIP() << "no reservations here";
  reserveSpace(f, kReserved);
  EXPECT_GE(allocatedBytes(f), kReserved);
  EXPECT_EQ(sizeOf("$$USER!.CTL"), kRecord);
  EXPECT_EQ(f.size, kRecord);
  ASSERT_EQ(write(f, std::span(all).subspan(kRecord)), kOk);
  EXPECT_EQ(close(f), kOk);
  EXPECT_EQ(contents("$$USER!.CTL"), all);
}

// A file written past a buffer's length reserves ahead of its writes, and close gives back the
// blocks it did not fill.
TEST_F(DosFile, ALongFileReservesAheadAndGivesBackTheRestAtClose) {
  const Bytes all = randomBytes(3 * kBuffer + 5, 8);
  File f;
  ASSERT_EQ(createFresh(f, "SKORV.RPT"), kOk);
  if (!reservesSpace(f)) GTEST_SKIP() << "no reservations here";
  uint64_t mostAhead = 0;
  for (size_t at = 0; at < all.size(); at += kRecord) {
    ASSERT_EQ(write(f, std::span(all).subspan(at, std::min(kRecord, all.size() - at))), kOk);
    const uint64_t allocated = allocatedBytes(f);
    if (allocated > f.size) mostAhead = std::max(mostAhead, allocated - f.size);
  }
  EXPECT_GE(mostAhead, kBuffer) << "blocks were reserved ahead of the writes";
  ASSERT_EQ(close(f), kOk);
  struct stat status {};
  ASSERT_EQ(stat("SKORV.RPT", &status), 0);
  EXPECT_LT(static_cast<uint64_t>(status.st_blocks) * 512, all.size() + 64 * 1024);
  EXPECT_EQ(contents("SKORV.RPT"), all);
}

// On the system's disk the writes of a file reserved long go past the cache where the file system
// takes that, and the file comes out exactly as written, its last part block included.
TEST_F(DosFile, ALongFileWrittenPastTheCacheComesOutAsWritten) {
  const Bytes all = randomBytes(kBuffer + 3 * 1024 * 1024 + 4096 + 99, 9);
  File f;
  ASSERT_EQ(createFresh(f, "USER.CTL"), kOk);
  // Reserved long, as the new user file is; what is not filled is given back at the close.
  reserveSpace(f, 64 << 20);
  bool wentPast = false;
  for (size_t at = 0; at < all.size(); at += kRecord) {
    ASSERT_EQ(write(f, std::span(all).subspan(at, std::min(kRecord, all.size() - at))), kOk);
    wentPast = wentPast || (::fcntl(f.fd, F_GETFL) & O_DIRECT) != 0;
  }
  ASSERT_EQ(sync(f), kOk);
  EXPECT_EQ(::fcntl(f.fd, F_GETFL) & O_DIRECT, 0) << "the last part block went through the cache";
  ASSERT_EQ(close(f), kOk);
  EXPECT_EQ(contents("USER.CTL"), all);
  if (!wentPast) GTEST_SKIP() << "this file system keeps every write in its cache";
}

// In memory a reservation would only make the file's pages at once, dearer than as they are
// written, and there is no cache to go past: neither is asked there, though the file system could
// take both.
TEST(DosFileInMemory, NeitherSpaceIsReservedNorWritesGoPastTheCache) {
  std::string directory = "/dev/shm/skorv-test-XXXXXX";
  if (::mkdtemp(directory.data()) == nullptr) GTEST_SKIP() << "no /dev/shm";
  const std::string path = directory + "/SKORV.RPT";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const bool memory = inMemory(fd);
  if (memory) {
    EXPECT_FALSE(systemFileSystem().reserve(fd, 0, 8 * kBuffer));
    struct stat status {};
    EXPECT_EQ(::fstat(fd, &status), 0);
    EXPECT_EQ(status.st_blocks, 0) << "no page was made";
    EXPECT_FALSE(systemFileSystem().bypassCache(fd, true));
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_DIRECT, 0);
  }
  ::close(fd);
  ::unlink(path.c_str());
  ::rmdir(directory.c_str());
  if (!memory) GTEST_SKIP() << "/dev/shm is not in memory here";
}

TEST_F(DosFile, WriteSpaceAfterReadLandsAtTheReadPosition) {
  put("USER.CTL", "abcdefgh");
  File f;
  ASSERT_EQ(openExisting(f, "USER.CTL"), kOk);
  Bytes two(2);
  ASSERT_EQ(readExact(f, two), kOk);
  ASSERT_EQ(write(f, std::string_view("XY")), kOk);  // the buffer is allocated at the first write
  const std::span<uint8_t> space = writeSpace(f, 2);
  ASSERT_EQ(space.size(), 2u);
  space[0] = 'Z';
  space[1] = 'W';
  ASSERT_EQ(readExact(f, two), kOk);  // sees the file as written so far
  EXPECT_EQ(std::string(two.begin(), two.end()), "gh");
  EXPECT_EQ(close(f), kOk);
  EXPECT_EQ(text("USER.CTL"), "abXYZWgh");
}

// Texts of varying length made in write space, each in less than the space asked for, make
// the same file as writing them; where the space does not fit, the text is written instead.
TEST_F(DosFile, WriteSpaceUpToHoldsOnlyWhatIsCommitted) {
  constexpr size_t kLimit = 512;
  const size_t count = 3 * kBuffer / (kLimit / 2) + 7;
  const Bytes all = randomBytes(count * kLimit, 7);
  std::mt19937 rng(11);
  File f;
  ASSERT_EQ(createFresh(f, "SKORV.RPT"), kOk);
  const std::string_view heading = "heading";
  ASSERT_EQ(write(f, heading), kOk);  // the buffer is allocated at the first write
  Bytes expected(heading.begin(), heading.end());
  size_t refused = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t used = rng() % (kLimit + 1);
    const std::span<const uint8_t> text = std::span(all).subspan(i * kLimit, used);
    const uint64_t sizeOnDisk = sizeOf("SKORV.RPT");
    const uint64_t before = f.position;
    if (const std::span<uint8_t> space = writeSpaceUpTo(f, kLimit); !space.empty()) {
      ASSERT_EQ(space.size(), kLimit);
      // Bytes past the committed ones are scribbled on and never reach the file.
      std::fill(space.begin(), space.end(), uint8_t{'#'});
      std::copy(text.begin(), text.end(), space.begin());
      EXPECT_EQ(f.position, before) << "nothing counted before the commit, text " << i;
      commitWriteSpace(f, used);
      EXPECT_EQ(sizeOf("SKORV.RPT"), sizeOnDisk) << "text " << i;
    } else {
      ++refused;
      EXPECT_GE(before % kBuffer + kLimit, kBuffer) << "refused with room left, text " << i;
      ASSERT_EQ(write(f, text), kOk);
    }
    EXPECT_EQ(f.position, before + used);
    EXPECT_EQ(f.size, before + used);
    expected.insert(expected.end(), text.begin(), text.end());
  }
  EXPECT_GE(refused, 3u) << "every buffer's end is reached";
  EXPECT_EQ(close(f), kOk);
  EXPECT_EQ(contents("SKORV.RPT"), expected);
}

TEST_F(DosFile, WriteSpaceUpToBeforeTheFirstWriteIsRefused) {
  File f;
  ASSERT_EQ(createFresh(f, "SKORV.RPT"), kOk);
  EXPECT_TRUE(writeSpaceUpTo(f, 1).empty()) << "the buffer is allocated at the first write";
  ASSERT_EQ(write(f, std::string_view("x")), kOk);
  EXPECT_EQ(writeSpaceUpTo(f, 1).size(), 1u);
  EXPECT_EQ(close(f), kOk);
}

// Committed bytes replace what the read buffer held of the file after them.
TEST_F(DosFile, CommittedSpaceAfterReadLandsAtTheReadPosition) {
  put("USER.CTL", "abcdefgh");
  File f;
  ASSERT_EQ(openExisting(f, "USER.CTL"), kOk);
  Bytes two(2);
  ASSERT_EQ(readExact(f, two), kOk);
  ASSERT_EQ(write(f, std::string_view("XY")), kOk);  // the buffer is allocated at the first write
  ASSERT_EQ(readExact(f, two), kOk);                 // and "gh" is read ahead
  const std::span<uint8_t> space = writeSpaceUpTo(f, 3);
  ASSERT_EQ(space.size(), 3u);
  space[0] = 'Z';
  space[1] = '#';
  commitWriteSpace(f, 1);
  Bytes one(1);
  ASSERT_EQ(readExact(f, one), kOk);  // sees the file as written so far
  EXPECT_EQ(one[0], 'h');
  EXPECT_EQ(close(f), kOk);
  EXPECT_EQ(text("USER.CTL"), "abXYefZh");
}

TEST_F(DosFile, SmallWritesWaitInTheBufferUntilFlush) {
  File f;
  ASSERT_EQ(createFresh(f, "SKORV.BBS"), kOk);
  ASSERT_EQ(writeTextLine(f, "line one"), kOk);
  ASSERT_EQ(writeTextLine(f, ""), kOk);
  EXPECT_EQ(text("SKORV.BBS"), "");
  ASSERT_EQ(flush(f), kOk);
  EXPECT_EQ(text("SKORV.BBS"), "line one\r\n\r\n");
  ASSERT_EQ(write(f, std::string_view("tail")), kOk);
  ASSERT_EQ(sync(f), kOk);
  EXPECT_EQ(text("SKORV.BBS"), "line one\r\n\r\ntail");
  EXPECT_EQ(close(f), kOk);
}

TEST_F(DosFile, WriteAfterReadLandsAtTheReadPosition) {
  put("USER.CTL", "abcdefgh");
  File f;
  ASSERT_EQ(openExisting(f, "USER.CTL"), kOk);
  Bytes two(2);
  ASSERT_EQ(readExact(f, two), kOk);
  ASSERT_EQ(write(f, std::string_view("XY")), kOk);
  ASSERT_EQ(readExact(f, two), kOk);  // sees the file as written so far
  EXPECT_EQ(std::string(two.begin(), two.end()), "ef");
  EXPECT_EQ(f.size, 8u);
  EXPECT_EQ(close(f), kOk);
  EXPECT_EQ(text("USER.CTL"), "abXYefgh");
}

TEST_F(DosFile, WritingToAFileOpenedForReadingFails) {
  put("USER.OLX", "backup");
  File f;
  ASSERT_EQ(openForReading(f, "USER.OLX"), kOk);
  ASSERT_EQ(write(f, std::string_view("x")), kOk);  // buffered
  EXPECT_EQ(close(f), kFileNotOpen);
  EXPECT_EQ(text("USER.OLX"), "backup");
}

// --- Closing ----------------------------------------------------------------------------------

TEST_F(DosFile, AFileThatIsNotOpenIsError103) {
  put("USER.CTL", "x");
  File opened;
  ASSERT_EQ(openExisting(opened, "USER.CTL"), kOk);
  ASSERT_EQ(close(opened), kOk);
  File never;
  Bytes one(1);
  for (File* f : {&never, &opened}) {
    EXPECT_EQ(close(*f), kFileNotOpen);
    EXPECT_EQ(readExact(*f, one), kFileNotOpen);
    EXPECT_EQ(write(*f, std::string_view("x")), kFileNotOpen);
    EXPECT_EQ(writeTextLine(*f, "x"), kFileNotOpen);
    EXPECT_TRUE(writeSpace(*f, 1).empty());
    EXPECT_TRUE(writeSpaceUpTo(*f, 1).empty());
    EXPECT_EQ(flush(*f), kFileNotOpen);
    EXPECT_EQ(sync(*f), kFileNotOpen);
  }
}

TEST_F(DosFile, CloseReleasesTheDescriptor) {
  File f;
  ASSERT_EQ(createFresh(f, "SKORV.RPT"), kOk);
  const int fd = f.fd;
  ASSERT_EQ(write(f, std::string_view("report")), kOk);
  EXPECT_EQ(close(f), kOk);
  EXPECT_EQ(f.fd, -1);
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(text("SKORV.RPT"), "report");
}

}  // namespace
}  // namespace dos
