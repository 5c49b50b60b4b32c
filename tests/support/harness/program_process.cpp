/*
 * Splits starting a program into a part before fork, which may allocate, and a part after it,
 * which may not. prepareExec builds the argument and environment strings in the parent;
 * execPrepared uses them in the child and sends a failure as an errno through a pipe, which
 * readExecError reads in the parent. The pid then stays valid until reapIfEnded returns a status
 * or killAndReap returns. After that it must not be signalled or waited for, since the kernel may
 * give it to another process.
 */
#include "tests/support/harness/program_process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>

namespace e2e {

std::string describe(const ExitStatus& status) {
  switch (status.kind) {
    case ExitStatus::Kind::kExited:
      return "exit " + std::to_string(status.value);
    case ExitStatus::Kind::kSignalled:
      return "signal " + std::to_string(status.value) + " (" + strsignal(status.value) + ")";
    case ExitStatus::Kind::kTimedOut:
      break;
  }
  return "still running";
}

void PrintTo(const ExitStatus& status, std::ostream* os) {
  *os << describe(status);
}

std::filesystem::path builtProgram(const std::string& name) {
  return std::filesystem::path(SKORV_BINARY_DIR) / name;
}

PreparedExec prepareExec(const ChildOptions& options) {
  PreparedExec exec;
  exec.path = options.program.string();
  exec.directory = options.directory.string();
  exec.fileSizeLimitBytes = options.fileSizeLimitBytes;
  exec.strings.push_back(options.program.filename().string());
  for (const std::string& argument : options.arguments) exec.strings.push_back(argument);
  // Marks where argv ends: for /bin/sh with {"-c", script} it is 3, so strings 0 to 2 go to argv
  // and the rest to envp.
  const size_t argumentCount = exec.strings.size();
  exec.strings.push_back("TERM=xterm-256color");
  exec.strings.push_back("PATH=/usr/bin:/bin");
  exec.strings.push_back("HOME=" + exec.directory);
  // A sanitizer build's settings reach the program under test.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = getenv(name)) exec.strings.push_back(std::string(name) + "=" + value);
  }
  for (const std::string& entry : options.environment) exec.strings.push_back(entry);
  // The pointers are taken once every string is in place.
  for (size_t i = 0; i < exec.strings.size(); ++i) {
    (i < argumentCount ? exec.argv : exec.envp).push_back(exec.strings[i].data());
  }
  exec.argv.push_back(nullptr);
  exec.envp.push_back(nullptr);
  // Moving the vector leaves its elements in place, so the pointers still hold in the returned
  // object. Those in a copy would point into the original's strings.
  return exec;
}

void execPrepared(const PreparedExec& exec, int errorPipe) {
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  // An ignored signal stays ignored across exec, so dispositions are reset here. SIGKILL and
  // SIGSTOP refuse the call, which does no harm. This must precede the SIGXFSZ setting below,
  // which it would otherwise undo.
  for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &defaultAction, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (exec.fileSizeLimitBytes) {
    const auto limit = static_cast<rlim_t>(*exec.fileSizeLimitBytes);
    const rlimit fileSize{limit, limit};
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0 || sigaction(SIGXFSZ, &ignore, nullptr) != 0) {
      const int err = errno;
      (void)!write(errorPipe, &err, sizeof err);
      _exit(127);
    }
  }
  // Every descriptor above the standard streams goes, the error pipe at exec.
  if (errorPipe > 3) syscall(SYS_close_range, 3U, static_cast<unsigned>(errorPipe - 1), 0U);
  syscall(SYS_close_range, static_cast<unsigned>(errorPipe + 1), ~0U, 0U);
  // A successful exec closes the write end, which the parent sees as end of file, meaning no
  // error.
  fcntl(errorPipe, F_SETFD, FD_CLOEXEC);
  if (chdir(exec.directory.c_str()) == 0) {
    execve(exec.path.c_str(), exec.argv.data(), exec.envp.data());
  }
  // A failed chdir arrives here too, with its own errno.
  const int err = errno;
  (void)!write(errorPipe, &err, sizeof err);
  _exit(127);
}

// Blocks until the child has executed the program or failed. The caller must have closed its own
// write end first, or end of file never comes.
int readExecError(int errorPipeReadEnd) {
  int err = 0;
  ssize_t got = 0;
  do {
    got = read(errorPipeReadEnd, &err, sizeof err);
  } while (got < 0 && errno == EINTR);
  close(errorPipeReadEnd);
  return got == static_cast<ssize_t>(sizeof err) ? err : 0;
}

std::optional<ExitStatus> reapIfEnded(pid_t pid) {
  int status = 0;
  pid_t got = 0;
  do {
    got = waitpid(pid, &status, WNOHANG);
  } while (got < 0 && errno == EINTR);
  // waitpid gives 0 while the child runs; an error such as ECHILD also ends up as nullopt.
  if (got != pid) return std::nullopt;
  if (WIFSIGNALED(status)) return killedBy(WTERMSIG(status));
  return exitedWith(WEXITSTATUS(status));
}

void killAndReap(pid_t pid) {
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace e2e
