#include "platform/terminal/process_start.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <exception>
#include <new>

#include "platform/terminal/posix/terminal_signals.h"

namespace skorv {
namespace {

constexpr char kOutOfMemoryLine[] = "Runtime error 008 at allocate memory.";
constexpr char kInternalErrorLine[] = "Internal error: the program stopped.";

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

bool outOfMemory(const std::exception_ptr& exception) {
  if (!exception) return false;
  try {
    std::rethrow_exception(exception);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (...) {
    return false;
  }
}

[[noreturn]] void onTerminate() {
  if (outOfMemory(std::current_exception())) endAbnormally(kOutOfMemoryLine, kExitOutOfMemory);
  endAbnormally(kInternalErrorLine, kExitInternalError);
}

void onAbort(int) {
  endAbnormally(kInternalErrorLine, kExitInternalError);
}

}  // namespace

void startProcess() {
  openClosedStandardDescriptors();
  signal(SIGXFSZ, SIG_IGN);
  std::set_terminate(onTerminate);
  struct sigaction abortAction {};
  abortAction.sa_handler = onAbort;
  sigemptyset(&abortAction.sa_mask);
  sigaction(SIGABRT, &abortAction, nullptr);
}

}  // namespace skorv
