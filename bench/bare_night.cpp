// The file work of a night and nothing else, for bench/run: what a night could cost at the least on
// this file system, with no record looked at and no line formatted.
//
//   bare_night DIR
//
// In DIR, a board on the night after another, it does what skorv's night does to the files, in the
// same order and with the same syncs (past the system's cache where the file system takes that and
// not on tmpfs, as skorv): USER.CTL copied into a new user file reserved at its length
// and written past the system's cache in 1 MiB writes (its last part block through the cache); each
// of SKORV.RPT, SKORVOFF.RPT, SKORV.bbs and SKORV.cbs written anew at the length it has now, past
// the cache too; every new file synced; last night's USER.OLX set aside, USER.CTL made USER.OLX and
// the new file USER.CTL, the board synced after each; the aside erased; the reports renamed over
// their targets and the board synced. Exits 0, or prints what failed and exits 1.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t kChunk = 1 << 20;
constexpr size_t kBlock = 4096;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "bare_night: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

void check(bool ok, const std::string& what) {
  if (!ok) fail(what);
}

void throughTheCache(int fd, const std::string& name) {
  check(fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_DIRECT) == 0, "through the cache " + name);
}

void writeAll(int fd, const char* bytes, size_t length, off_t at, const std::string& name) {
  while (length > 0) {
    ssize_t done = pwrite(fd, bytes, length, at);
    // A file system that takes the flag and then refuses the write is written through the cache.
    if (done < 0 && errno == EINVAL && (fcntl(fd, F_GETFL) & O_DIRECT) != 0) {
      throughTheCache(fd, name);
      continue;
    }
    check(done > 0, "write " + name);
    bytes += done;
    length -= static_cast<size_t>(done);
    at += done;
  }
}

// Writes the part of a chunk at `at`: its whole blocks past the cache, the rest through it.
void writeChunk(int fd, const char* bytes, size_t length, off_t at, const std::string& name) {
  size_t whole = length / kBlock * kBlock;
  if (whole > 0) writeAll(fd, bytes, whole, at, name);
  if (whole < length) {
    throughTheCache(fd, name);
    writeAll(fd, bytes + whole, length - whole, at + static_cast<off_t>(whole), name);
  }
}

// tmpfs is its own cache: as skorv does, its files are neither reserved nor written past it.
bool inMemory() {
  struct statfs board {};
  check(statfs(".", &board) == 0, "statfs the board");
  return board.f_type == TMPFS_MAGIC;
}

// A new file of `length` bytes past the cache, synced; `source`, when open, gives its bytes.
void writeNew(const std::string& name, off_t length, int source, char* buffer) {
  static const bool memory = inMemory();
  int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
  int fd = open(name.c_str(), flags | (memory ? 0 : O_DIRECT), 0644);
  // A file system that refuses writes past its cache is written through it.
  if (fd < 0 && errno == EINVAL) fd = open(name.c_str(), flags, 0644);
  check(fd >= 0, "create " + name);
  // Reserved where the file system can, as skorv reserves it.
  if (length > 0 && !memory) (void)fallocate(fd, 0, 0, length);
  for (off_t at = 0; at < length;) {
    size_t part = static_cast<size_t>(std::min<off_t>(length - at, kChunk));
    if (source >= 0) {
      for (size_t got = 0; got < part;) {
        ssize_t n = read(source, buffer + got, part - got);
        check(n > 0, "read USER.CTL");
        got += static_cast<size_t>(n);
      }
    }
    writeChunk(fd, buffer, part, at, name);
    at += static_cast<off_t>(part);
  }
  check(fsync(fd) == 0, "sync " + name);
  check(close(fd) == 0, "close " + name);
}

off_t lengthOf(const std::string& name) {
  struct stat status {};
  check(stat(name.c_str(), &status) == 0, "stat " + name);
  return status.st_size;
}

void syncBoard() {
  int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  check(fd >= 0 && fsync(fd) == 0 && close(fd) == 0, "sync the board");
}

void move(const std::string& from, const std::string& to) {
  check(rename(from.c_str(), to.c_str()) == 0, "rename " + from + " to " + to);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bare_night DIR\n");
    return 2;
  }
  check(chdir(argv[1]) == 0, std::string("enter ") + argv[1]);
  void* aligned = nullptr;
  check(posix_memalign(&aligned, kBlock, kChunk) == 0, "a buffer");
  char* buffer = static_cast<char*>(aligned);

  int users = open("USER.CTL", O_RDONLY | O_CLOEXEC);
  check(users >= 0, "open USER.CTL");
  writeNew("NEW.CTL", lengthOf("USER.CTL"), users, buffer);
  close(users);

  const char* texts[] = {"SKORV.RPT", "SKORVOFF.RPT", "SKORV.bbs", "SKORV.cbs"};
  std::memset(buffer, ' ', kChunk);  // the text's bytes
  for (const char* text : texts) writeNew(std::string("NEW.") + text, lengthOf(text), -1, buffer);

  move("USER.OLX", "ASIDE.OLX");
  syncBoard();
  move("USER.CTL", "USER.OLX");
  syncBoard();
  move("NEW.CTL", "USER.CTL");
  syncBoard();
  check(unlink("ASIDE.OLX") == 0, "erase ASIDE.OLX");
  for (const char* text : texts) move(std::string("NEW.") + text, text);
  syncBoard();
  std::free(aligned);
  return 0;
}
