// The DOS files on Windows' own means: its error codes, devices and the file without a name it
// lacks. What every system promises is in tests/platform/dos_contract_test.cpp.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/dos/dos_file.h"
#include "platform/dos/file_replacement.h"
#include "platform/dos/windows/system_files.h"
#include "tests/support/raw_files_test.h"

namespace dos {
namespace {

TEST(WindowsErrors, MapOntoTheDosNumbers) {
  const std::pair<DWORD, Error> cases[] = {
      {ERROR_SUCCESS, kOk},
      {ERROR_FILE_NOT_FOUND, kFileNotFound},
      {ERROR_PATH_NOT_FOUND, kPathNotFound},
      {ERROR_INVALID_NAME, kPathNotFound},
      {ERROR_TOO_MANY_OPEN_FILES, kTooManyOpenFiles},
      {ERROR_ACCESS_DENIED, kAccessDenied},
      {ERROR_SHARING_VIOLATION, kAccessDenied},
      {ERROR_LOCK_VIOLATION, kAccessDenied},
      {ERROR_ALREADY_EXISTS, kAccessDenied},
      {ERROR_FILE_EXISTS, kAccessDenied},
      {ERROR_DISK_FULL, kDiskFull},
      {ERROR_HANDLE_DISK_FULL, kDiskFull},
      {1295, kDiskFull},  // a disk quota reached
      {ERROR_INVALID_HANDLE, kFileNotOpen},
      {ERROR_NOT_READY, kDriveNotReady},
      {ERROR_SEEK, kSeekError},
      {ERROR_CRC, kDeviceError},
  };
  for (const auto& [code, expected] : cases) EXPECT_EQ(fromWindowsError(code), expected) << code;
}

class WindowsFiles : public test_support::RawFilesTest {};

// Only files on a disk are taken: a device name is refused (directories: the contract tests).
TEST_F(WindowsFiles, DevicesAreRefused) {
  File f;
  EXPECT_EQ(openExisting(f, "NUL"), kAccessDenied);
  EXPECT_EQ(f.fd, -1);
  Replacement r;
  EXPECT_EQ(beginReplacement(r, "NUL", "$$NUL.TMP"), kAccessDenied);
  EXPECT_EQ(r.file.fd, -1);
}

TEST_F(WindowsFiles, NoFileLivesWithoutANameSoTheNamedOneIsUsed) {
  File f;
  EXPECT_FALSE(createUnnamed(f, "$$USER!.CTL"));
  EXPECT_EQ(f.fd, -1);
  EXPECT_EQ(listing(), std::vector<std::string>{});
}

// Another program's open of a file that shares its deletion lets the file be replaced; one that
// does not keeps it where it is (kFileInUse), whatever else it shares. The file is untouched.
TEST_F(WindowsFiles, AFileOpenWithoutSharingItsDeletionCannotGo) {
  const struct {
    DWORD share;
    Error expected;
  } cases[] = {
      {FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kOk},
      {FILE_SHARE_READ | FILE_SHARE_WRITE, kFileInUse},
      {FILE_SHARE_READ, kFileInUse},
  };
  put("SKORV.RPT", "last night's");
  for (const auto& c : cases) {
    const HANDLE held = CreateFileW(L"SKORV.RPT", GENERIC_READ, c.share, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(checkRemovable("SKORV.RPT"), c.expected) << "shared " << c.share;
    CloseHandle(held);
  }
  EXPECT_EQ(checkRemovable("SKORV.RPT"), kOk);
  EXPECT_EQ(text("SKORV.RPT"), "last night's");
}

}  // namespace
}  // namespace dos
