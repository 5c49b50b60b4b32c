/*
 * Checks how failed system calls become DOS error numbers and runtime error lines. Two tables test
 * the errno mapping and the message text directly. The last test provokes a real failure: a child
 * process lowers its own file size limit, writes through File and hands the error back as its exit
 * status, and the parent then measures the file left behind.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>

#include "platform/dos/dos_file.h"
#include "platform/dos/posix/system_files.h"
#include "tests/support/raw_files_test.h"

namespace dos {
namespace {

using test_support::Bytes;

TEST(DosErrors, ErrnoValuesMapToDosNumbers) {
  const std::pair<int, Error> cases[] = {
      {0, 0},        {ENOENT, 2},  {ENOTDIR, 3},  {ENAMETOOLONG, 3}, {EMFILE, 4},
      {ENFILE, 4},   {EACCES, 5},  {EPERM, 5},    {EROFS, 5},        {EEXIST, 5},
      {EISDIR, 5},   {ETXTBSY, 5}, {EBUSY, 5},    {ENOTEMPTY, 5},    {ENOSPC, 101},
      {EDQUOT, 101}, {EFBIG, 101}, {EBADF, 103},  {ENXIO, 152},      {ENOMEDIUM, 152},
      {ESPIPE, 156}, {EIO, 162},   {ENOMEM, 162}, {EINVAL, 162},
  };
  for (const auto& [err, expected] : cases) EXPECT_EQ(fromErrno(err), expected) << err;
}

TEST(DosErrors, RuntimeErrorLineHasThreeDigitsAndNoLineEnd) {
  const std::tuple<Error, const char*, const char*> cases[] = {
      {2, "read USER.CTL", "Runtime error 002 at read USER.CTL."},
      {5, "rename USER.CTL", "Runtime error 005 at rename USER.CTL."},
      {100, "read SKORV.CFG", "Runtime error 100 at read SKORV.CFG."},
      {101, "write $$USER!.CTL", "Runtime error 101 at write $$USER!.CTL."},
      {162, "close SKORV.RPT", "Runtime error 162 at close SKORV.RPT."},
  };
  for (const auto& [error, location, expected] : cases)
    EXPECT_EQ(runtimeErrorLine(error, location), expected);
}

// Runs in a child with the file size limit set: creates OUT.DAT, writes `bytes` bytes and then
// flushes or closes; returns the first error.
Error writeBeyondLimit(rlim_t limit, size_t bytes, bool closeInsteadOfFlush) {
  // By default SIGXFSZ kills the process at the limit; ignored, it lets the write fail with EFBIG,
  // which maps to 101.
  signal(SIGXFSZ, SIG_IGN);
  // An unprivileged process cannot raise a lowered hard limit again, so this must stay in a child.
  const rlimit fileSize{limit, limit};
  // -1 becomes exit status 255, which cannot pass for the expected 101.
  if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0) return -1;
  File f;
  if (const Error e = createFresh(f, "OUT.DAT"); e != kOk) return e;
  const Bytes data(bytes, 0x5A);
  // 5000 bytes fit the buffer, so their error shows only at the flush or close below; 1 MiB does
  // not fit and can fail here.
  if (const Error e = write(f, data); e != kOk) return e;
  if (closeInsteadOfFlush) return close(f);
  return flush(f);
}

class DiskFull : public test_support::RawFilesTest {};

TEST_F(DiskFull, WritingPastTheFileSizeLimitIsError101) {
  struct Case {
    const char* what;
    rlim_t limit;
    size_t bytes;
    bool closeInsteadOfFlush;
  };
  const Case cases[] = {
      {"part of the buffer fits, at flush", 1000, 5000, false},
      {"part of the buffer fits, at close", 1000, 5000, true},
      {"nothing fits", 0, 10, false},
      {"a write larger than the buffer", 64 * 1024, 1024 * 1024, false},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(_exit(writeBeyondLimit(c.limit, c.bytes, c.closeInsteadOfFlush)),
                testing::ExitedWithCode(101), "")
        << c.what;
    struct stat status {};
    ASSERT_EQ(stat("OUT.DAT", &status), 0) << c.what;
    // What fits below the limit still lands: of 5000 bytes under a limit of 1000, exactly 1000
    // remain.
    EXPECT_EQ(static_cast<rlim_t>(status.st_size), c.limit) << c.what;
  }
}

}  // namespace
}  // namespace dos
