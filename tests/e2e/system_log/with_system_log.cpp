// with_system_log SOCKET PROGRAM [ARGUMENT...]: runs the program with the datagram socket SOCKET
// as its /dev/log, so that a test reads what the program sent to syslog(3). The program runs in a
// mount namespace of its own, where /dev is a copy of the real one (every entry bound to the
// original) with "log" bound to SOCKET; nothing outside changes. Needs the right to make mount
// namespaces (root); without it, ends with 125 and says why.
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kCannot = 125;

[[noreturn]] void cannot(const std::string& what) {
  std::fprintf(stderr, "with_system_log: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(kCannot);
}

// Makes an entry for `name` in `copy` of the kind the original is, and binds the original there.
void bindEntry(const std::string& original, const std::string& copy) {
  struct stat status {};
  if (lstat(original.c_str(), &status) != 0) return;
  if (S_ISLNK(status.st_mode)) {
    char target[4096];
    const ssize_t length = readlink(original.c_str(), target, sizeof target - 1);
    if (length < 0) return;
    target[length] = '\0';
    if (symlink(target, copy.c_str()) != 0) cannot("symlink " + copy);
    return;
  }
  if (S_ISDIR(status.st_mode)) {
    if (mkdir(copy.c_str(), 0755) != 0) cannot("mkdir " + copy);
  } else {
    const int fd = open(copy.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) cannot("create " + copy);
    close(fd);
  }
  if (mount(original.c_str(), copy.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
    cannot("bind " + original);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: with_system_log SOCKET PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  const std::string socket = argv[1];
  if (unshare(CLONE_NEWNS) != 0) cannot("unshare");
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) cannot("private mounts");
  // The new /dev is built beside the socket, then moved over the real one.
  const std::string staging = socket + ".dev";
  if (mkdir(staging.c_str(), 0755) != 0) cannot("mkdir " + staging);
  if (mount("tmpfs", staging.c_str(), "tmpfs", 0, "mode=0755") != 0) cannot("tmpfs");
  DIR* dev = opendir("/dev");
  if (dev == nullptr) cannot("opendir /dev");
  while (const dirent* entry = readdir(dev)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || name == "log") continue;
    bindEntry("/dev/" + name, staging + "/" + name);
  }
  closedir(dev);
  bindEntry(socket, staging + "/log");
  if (mount(staging.c_str(), "/dev", nullptr, MS_MOVE, nullptr) != 0) cannot("move onto /dev");
  execv(argv[2], argv + 2);
  cannot(std::string("exec ") + argv[2]);
}
