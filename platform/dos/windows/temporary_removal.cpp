// The removal of a temporary at an abnormal end (memory that ran out, an internal error).
#include <windows.h>

#include "platform/dos/run_temporaries.h"
#include "platform/dos/windows/system_files.h"

namespace dos {

void removeIfStillTheFile(const char* path, uint64_t device, uint64_t inode) {
  const std::wstring name = wideName(path);
  // Opened for its identity and deleted through the same handle: never another file of the name.
  const HANDLE handle = CreateFileW(name.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  FileIdentity identity;
  if (identityFrom(handle, identity) == kOk && identity.device == device &&
      identity.inode == inode) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
  }
  CloseHandle(handle);
}

}  // namespace dos
