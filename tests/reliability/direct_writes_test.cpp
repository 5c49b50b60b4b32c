// A long file's writes go past the system's cache in whole aligned blocks, and the file comes out
// exactly as written whatever its length, past the cache or, where that is refused, through it.
// The disk in memory refuses any write past the cache that is not whole aligned blocks, as a real
// one does.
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
  bool pastTheCache;      // the file is long enough for its writes to go past the cache
  uint64_t reserved = 0;  // asked for at the start, as for the new user file
};

constexpr LengthCase kLengths[] = {
    {{"Empty"}, 0, false},
    {{"ABlock"}, kDirectBlock, false},
    {{"OneByteShortOfABuffer"}, kBuffer - 1, false},
    {{"ExactlyABuffer"}, kBuffer, true},
    {{"OneBytePastABuffer"}, kBuffer + 1, true},
    {{"ABlockPastABuffer"}, kBuffer + kDirectBlock, true},
    {{"ManyBuffersAndAPartBlock"}, 5 * kBuffer + 3 * kDirectBlock + 99, true},
    // A file reserved long goes on from its first buffer in larger ones, records straddling them.
    {{"LongFileShortOfItsSecondBuffer"}, kBuffer + kLongBuffer - 1, true, kLongReservation},
    {{"LongFileOfManyLargeBuffers"},
     kBuffer + 3 * kLongBuffer + 5 * kDirectBlock + 7,
     true,
     kLongReservation},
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
  // Nothing is written twice: one write a buffer, and one for each part of the last.
  const size_t buffers = c.reserved == 0 || c.length < kBuffer
                             ? c.length / kBuffer
                             : 1 + (c.length - kBuffer) / kLongBuffer;
  EXPECT_LE(countOf(asked, "writeAt"), buffers + 2);
}

// A file system that refuses to take the writes past its cache gets them through it.
constexpr LengthCase kLongLengths[] = {
    {{"ExactlyABuffer"}, kBuffer, true},
    {{"OneBytePastABuffer"}, kBuffer + 1, true},
    {{"ManyBuffersAndAPartBlock"}, 5 * kBuffer + 3 * kDirectBlock + 99, true},
    {{"LongFileOfManyLargeBuffers"}, kBuffer + 3 * kLongBuffer + 7, true, kLongReservation},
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

}  // namespace
}  // namespace dos
