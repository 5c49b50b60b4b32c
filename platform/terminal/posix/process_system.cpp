#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "platform/terminal/process_start.h"
#include "platform/terminal/process_system.h"

namespace skorv {
namespace {

void openClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    // open gives the lowest free descriptor: this one.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened < 0) return;
    if (opened != fd) {
      ::close(opened);
      return;
    }
  }
}

void onAbort(int) {
  endAbnormally(kInternalErrorLine, kExitInternalError);
}

}  // namespace

bool programsAreExeFiles() {
  return false;
}

void prepareProcess() {
  openClosedStandardDescriptors();
  signal(SIGXFSZ, SIG_IGN);
  struct sigaction abortAction {};
  abortAction.sa_handler = onAbort;
  sigemptyset(&abortAction.sa_mask);
  sigaction(SIGABRT, &abortAction, nullptr);
}

}  // namespace skorv
