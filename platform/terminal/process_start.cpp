#include "platform/terminal/process_start.h"

#include <exception>
#include <new>

#include "platform/terminal/process_system.h"

namespace skorv {
namespace {

constexpr char kOutOfMemoryLine[] = "Runtime error 008 at allocate memory.";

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

}  // namespace

void startProcess() {
  prepareProcess();
  std::set_terminate(onTerminate);
}

}  // namespace skorv
