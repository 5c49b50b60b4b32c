// A program of the Windows tests that holds a file open the way another program would: it opens
// the file named by its first argument, shared as its second says ("rw": reading and writing,
// "rwd": deleting too, "": nothing), writes "held" and keeps it open until a line (or the end of
// the input) arrives. Exit code 1 when the file cannot be opened.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  DWORD share = 0;
  if (std::strchr(argv[2], 'r') != nullptr) share |= FILE_SHARE_READ;
  if (std::strchr(argv[2], 'w') != nullptr) share |= FILE_SHARE_WRITE;
  if (std::strchr(argv[2], 'd') != nullptr) share |= FILE_SHARE_DELETE;
  const HANDLE file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, share, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::printf("not held: %lu\n", GetLastError());
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  for (int c = std::getchar(); c != EOF && c != '\n' && c != '\r'; c = std::getchar()) {
  }
  CloseHandle(file);
  return 0;
}
