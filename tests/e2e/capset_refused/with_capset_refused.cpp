// with_capset_refused PROGRAM [ARGUMENT...]: runs the program, as root, with the securebit
// no_setuid_fixup set (its capabilities survive a change of user) and every capset(2) refused with
// EPERM (a seccomp filter): a process that can give up none of its capabilities. Needs root;
// without what it needs, ends with 125 and says why.
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <linux/securebits.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kCannot = 125;

[[noreturn]] void cannot(const char* what) {
  std::fprintf(stderr, "with_capset_refused: %s: %s\n", what, std::strerror(errno));
  std::exit(kCannot);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: with_capset_refused PROGRAM [ARGUMENT...]\n");
    return kCannot;
  }
  if (::prctl(PR_SET_SECUREBITS, SECBIT_NO_SETUID_FIXUP, 0, 0, 0) != 0) cannot("securebits");
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_capset, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{.len = sizeof filter / sizeof filter[0], .filter = filter};
  if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) != 0) cannot("seccomp");
  ::execv(argv[1], argv + 1);
  cannot(argv[1]);
}
