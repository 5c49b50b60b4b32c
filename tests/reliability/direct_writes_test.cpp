// A long file's reads and writes go past the system's cache in whole aligned blocks, and the file
// comes out exactly as written, and is read exactly as stored, whatever its length, past the
// cache or, where that is refused, through it. The disk in memory refuses any read or write past
// the cache that is not whole aligned blocks, as a real one does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "platform/dos/dos_file.h"
#include "tests/support/disks/faulty_file_system.h"
#include "tests/support/disks/memory_disk.h"
#include "tests/support/table_cases.h"

namespace dos {
namespace {

constexpr size_t kBuffer = 256 * 1024;           // the size of a File's write buffer
constexpr size_t kLongBuffer = 1024 * 1024;      // and of a long file's once past the cache
constexpr uint64_t kLongReservation = 64 << 20;  // what makes a file long from the start
constexpr size_t kRecord = 176;

struct LengthCase : test_support::NamedCase {
  size_t length;
  uint64_t reserved;  // asked for at the start: long for the new user file
  bool pastTheCache;  // the file's writes go past the cache
};

// The new user file's lengths, its records straddling the 1 MiB buffers gathered; and reports,
// long or not, which stay in the cache.
constexpr LengthCase kLengths[] = {
    {{"Empty"}, 0, kLongReservation, false},
    {{"ABlock"}, kDirectBlock, kLongReservation, false},
    {{"OneByteShortOfABuffer"}, kBuffer - 1, kLongReservation, false},
    {{"ExactlyABuffer"}, kBuffer, kLongReservation, true},
    {{"OneBytePastABuffer"}, kBuffer + 1, kLongReservation, true},
    {{"ABlockPastABuffer"}, kBuffer + kDirectBlock, kLongReservation, true},
    {{"ShortOfTheFirstGathered"}, kLongBuffer - 1, kLongReservation, true},
    {{"ExactlyTheFirstGathered"}, kLongBuffer, kLongReservation, true},
    {{"ManyGatheredAndAPartBlock"}, 3 * kLongBuffer + 5 * kDirectBlock + 7, kLongReservation, true},
    {{"AReportOfManyBuffers"}, 5 * kBuffer + 3 * kDirectBlock + 99, 0, false},
};

std::string bytesOf(size_t length) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

// Writes the bytes record by record into a new file, syncs and closes it; the primitives asked
// for, in order, in `asked`.
void writeFile(FileSystem& disk, const std::string& bytes, std::vector<std::string>& asked,
               size_t refuseCall = 0, uint64_t reserved = 0) {
  FaultyFileSystem counted(disk);
  counted.failAt(refuseCall, kDeviceError);
  UseFileSystem use(counted);
  File file;
  ASSERT_EQ(createFresh(file, "SKORV.RPT"), kOk);
  if (reserved != 0) reserveSpace(file, reserved);
  for (size_t at = 0; at < bytes.size(); at += kRecord) {
    ASSERT_EQ(write(file, std::string_view(bytes).substr(at, kRecord)), kOk) << "at " << at;
  }
  ASSERT_EQ(sync(file), kOk);
  ASSERT_EQ(close(file), kOk);
  asked = counted.names();
}

size_t countOf(const std::vector<std::string>& asked, const std::string& name) {
  return static_cast<size_t>(std::count(asked.begin(), asked.end(), name));
}

TABLE_TEST(DirectWrites, LeaveTheFileExactlyAsWritten, kLengths) {
  const LengthCase& c = GetParam();
  const std::string bytes = bytesOf(c.length);
  MemoryDisk disk;
  std::vector<std::string> asked;
  writeFile(disk, bytes, asked, 0, c.reserved);
  EXPECT_EQ(disk.now().at("SKORV.RPT"), bytes);
  // Past the cache from the first full buffer on, and through it again for the part block.
  EXPECT_EQ(countOf(asked, "bypassCache"),
            c.pastTheCache ? (c.length % kDirectBlock ? 2u : 1u) : 0u);
  // Nothing is written twice: one write a buffer gathered, and one for each part of the last.
  const size_t writes = c.pastTheCache ? c.length / kLongBuffer : c.length / kBuffer;
  EXPECT_LE(countOf(asked, "writeAt"), writes + 2);
}

// A file system that refuses to take the writes past its cache gets them through it.
constexpr LengthCase kLongLengths[] = {
    {{"ExactlyABuffer"}, kBuffer, kLongReservation, true},
    {{"ManyGatheredAndAPartBlock"}, 3 * kLongBuffer + 5 * kDirectBlock + 7, kLongReservation, true},
};

TABLE_TEST(RefusedDirectWrites, GoThroughTheCache, kLongLengths) {
  const LengthCase& c = GetParam();
  const std::string bytes = bytesOf(c.length);
  std::vector<std::string> asked;
  {
    MemoryDisk disk;
    writeFile(disk, bytes, asked, 0, c.reserved);
  }
  const size_t refused =
      static_cast<size_t>(std::find(asked.begin(), asked.end(), "bypassCache") - asked.begin()) + 1;
  ASSERT_LE(refused, asked.size());
  MemoryDisk disk;
  writeFile(disk, bytes, asked, refused, c.reserved);
  EXPECT_EQ(disk.now().at("SKORV.RPT"), bytes);
  EXPECT_EQ(countOf(asked, "bypassCache"), 1u) << "asked once, refused, never asked again";
}

// Bytes that would fill a buffer are written from where they are only while the file's writes go
// through the cache: past it, they too go through the aligned buffers.
TEST(DirectWrites, ALongWriteAfterTheFirstBufferGoesThroughTheBuffers) {
  const std::string bytes = bytesOf(4 * kBuffer + 5);
  MemoryDisk disk;
  {
    UseFileSystem use(disk);
    File file;
    ASSERT_EQ(createFresh(file, "SKORV.RPT"), kOk);
    reserveSpace(file, kLongReservation);
    // The first buffer filled a block at a time: it goes past the cache, the buffer then empty.
    for (size_t at = 0; at < kBuffer; at += kDirectBlock) {
      ASSERT_EQ(write(file, std::string_view(bytes).substr(at, kDirectBlock)), kOk);
    }
    ASSERT_EQ(write(file, std::string_view(bytes).substr(kBuffer)), kOk);
    ASSERT_EQ(sync(file), kOk);
    ASSERT_EQ(close(file), kOk);
  }
  EXPECT_EQ(disk.now().at("SKORV.RPT"), bytes);
}

// A long file that is only read, and that the system's cache does not hold, is read past it; the
// records straddle the buffers' ends.
constexpr uint64_t kLongFile = 16 << 20;

struct ReadCase : test_support::NamedCase {
  size_t length;
  bool refused;  // the file system refuses to go past its cache
};

constexpr ReadCase kReads[] = {
    {{"ExactlyLong"}, kLongFile, false},
    {{"LongAndAPartRecord"}, kLongFile + 3 * kRecord + 99, false},
    {{"LongAndAPartBlock"}, kLongFile + kDirectBlock + 1, false},
    {{"RefusedPastTheCache"}, kLongFile + 3 * kRecord + 99, true},
};

// Reads the file record by record, the primitives asked for in `asked`.
std::string readFile(MemoryDisk& disk, std::vector<std::string>& asked, size_t refuseCall = 0) {
  FaultyFileSystem counted(disk);
  counted.failAt(refuseCall, kDeviceError);
  UseFileSystem use(counted);
  File file;
  std::string read;
  EXPECT_EQ(openForReading(file, "USER.CTL"), kOk);
  while (!atEnd(file)) {
    std::span<const uint8_t> record;
    const auto length = static_cast<size_t>(std::min<uint64_t>(kRecord, file.size - file.position));
    if (readInPlace(file, length, record) != kOk) {
      ADD_FAILURE() << "read failed at " << read.size();
      break;
    }
    read.append(record.begin(), record.end());
  }
  EXPECT_EQ(close(file), kOk);
  asked = counted.names();
  return read;
}

TABLE_TEST(DirectReads, ReadTheFileExactlyAsStored, kReads) {
  const ReadCase& c = GetParam();
  const std::string bytes = bytesOf(c.length);
  MemoryDisk disk;
  disk.nothingCached();
  disk.put("USER.CTL", bytes);
  std::vector<std::string> asked;
  size_t refused = 0;
  if (c.refused) {
    readFile(disk, asked);
    refused =
        static_cast<size_t>(std::find(asked.begin(), asked.end(), "bypassCache") - asked.begin()) +
        1;
    ASSERT_LE(refused, asked.size());
  }
  EXPECT_EQ(readFile(disk, asked, refused), bytes);
  EXPECT_EQ(countOf(asked, "bypassCache"), 1u) << "asked once, and never again when refused";
  // Past the cache a read fills a buffer of 1 MiB; through it, one of 256 KiB.
  EXPECT_LE(countOf(asked, "readAt"), c.length / (c.refused ? kBuffer : kLongBuffer) + 2);
}

}  // namespace
}  // namespace dos
