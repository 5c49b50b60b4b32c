#include "platform/dos/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/dos/dos_entries.h"

namespace dos {
using detail::roomFor;
using detail::takeBufferSpace;

namespace {

constexpr size_t kReadBufferSize = 256 * 1024;
constexpr size_t kWriteBufferSize = 256 * 1024;
// A reservation is made only on a disk with this many times the room asked for, and more.
constexpr uint64_t kReserveRoomFactor = 4;
constexpr uint64_t kReserveRoomSpare = 64 * 1024 * 1024;
// A name that keeps turning up and vanishing again (a dangling link) is given up after this.
constexpr int kCreateAttempts = 3;

int64_t nanoseconds(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

FileIdentity identityFrom(const struct stat& status) {
  return {.device = static_cast<uint64_t>(status.st_dev),
          .inode = static_cast<uint64_t>(status.st_ino),
          .size = static_cast<uint64_t>(status.st_size),
          .modifiedNs = nanoseconds(status.st_mtim),
          .changedNs = nanoseconds(status.st_ctim),
          .owner = status.st_uid,
          .group = status.st_gid,
          .mode = static_cast<uint32_t>(status.st_mode & 07777)};
}

// Board files are opened without waiting: a FIFO or a device of the name opens at once (and is
// then refused), where a plain open would wait for a writer or a carrier. A regular file ignores
// the flag.
constexpr int kOpenFlags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// Takes over an open descriptor, or closes it and refuses anything but a regular file and, when
// the file is to be written, a read-only file (5).
Error adopt(File& file, int fd, std::string_view name, std::string entry, bool writing) {
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    const Error error = fromErrno(errno);
    ::close(fd);
    return error;
  }
  if (!S_ISREG(status.st_mode) || (writing && isReadOnly(status))) {
    ::close(fd);
    return kAccessDenied;
  }
  struct stat link {};
  file = File{};
  file.fd = fd;
  file.name = std::string(name);
  file.throughLink = ::lstat(entry.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
  file.entry = std::move(entry);
  file.identity = identityFrom(status);
  file.size = file.identity.size;
  return kOk;
}

Error openResolved(File& file, std::string_view name, int flags, bool writing) {
  std::string entry = resolveName(name);
  const int fd = ::open(entry.c_str(), flags | kOpenFlags);
  if (fd < 0) return fromErrno(errno);
  return adopt(file, fd, name, std::move(entry), writing);
}

void closeRefused(File& file) {
  ::close(file.fd);
  file = File{};
}

// Writes all bytes at the offset. Stopping short (0 written, or an error after some bytes): 101.
Error writeAll(int fd, std::span<const uint8_t> bytes, uint64_t offset) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n == 0 || done > 0) {
      return kDiskFull;
    } else {
      return fromErrno(errno);
    }
  }
  return kOk;
}

// Reads ahead until at least `wanted` bytes are held or the file ends.
Error fill(File& file, size_t wanted) {
  const size_t capacity = std::max(kReadBufferSize, wanted);
  if (file.readBuffer.size() < capacity) file.readBuffer.resize(capacity);
  const size_t held = file.readEnd - file.readPos;
  std::memmove(file.readBuffer.data(), file.readBuffer.data() + file.readPos, held);
  file.readPos = 0;
  file.readEnd = held;
  while (file.readEnd < wanted) {
    const ssize_t n = ::pread(file.fd, file.readBuffer.data() + file.readEnd,
                              file.readBuffer.size() - file.readEnd,
                              static_cast<off_t>(file.position + file.readEnd));
    if (n > 0) {
      file.readEnd += static_cast<size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      return fromErrno(errno);
    }
  }
  return kOk;
}

// Copies bytes that fit into the write buffer.
void appendToBuffer(File& file, std::span<const uint8_t> bytes) {
  std::memcpy(takeBufferSpace(file, bytes.size()), bytes.data(), bytes.size());
}

std::span<const uint8_t> asBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

Error openExisting(File& file, std::string_view name) {
  return openResolved(file, name, O_RDWR, true);
}

Error openForReading(File& file, std::string_view name) {
  return openResolved(file, name, O_RDONLY, false);
}

Error create(File& file, std::string_view name, std::span<const FileIdentity> guarded) {
  std::string entry = resolveName(name);
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    int fd = ::open(entry.c_str(), O_RDWR | kOpenFlags);
    if (fd >= 0) {
      // Truncated only once it is known to be a writable regular file and none of the guarded.
      if (const Error error = adopt(file, fd, name, entry, true); error != kOk) return error;
      for (const FileIdentity& kept : guarded) {
        if (sameFile(file.identity, kept)) {
          closeRefused(file);
          return kAccessDenied;
        }
      }
      if (::ftruncate(file.fd, 0) != 0) {
        const Error error = fromErrno(errno);
        closeRefused(file);
        return error;
      }
      file.size = 0;
      return kOk;
    }
    if (errno != ENOENT) return fromErrno(errno);
    fd = ::open(entry.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | kOpenFlags, 0666);
    // A new file is ours to write whatever mode the umask left it.
    if (fd >= 0) return adopt(file, fd, name, entry, false);
    if (errno != EEXIST) return fromErrno(errno);
  }
  return kAccessDenied;
}

Error createFresh(File& file, std::string_view name) {
  const std::string entry = resolveName(name);
  struct stat status {};
  if (::lstat(entry.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode) || isReadOnly(status)) return kAccessDenied;
    if (::unlink(entry.c_str()) != 0 && errno != ENOENT) return fromErrno(errno);
  } else if (errno != ENOENT) {
    return fromErrno(errno);
  }
  // Whatever appears under the name meanwhile is not written through: the open fails.
  const int fd = ::open(entry.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | kOpenFlags, 0600);
  if (fd < 0) return fromErrno(errno);
  return adopt(file, fd, name, entry, false);
}

bool createUnnamed(File& file, std::string_view name) {
  const int fd = ::open(".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (adopt(file, fd, name, std::string(), false) != kOk) return false;
  file.unnamed = true;
  return true;
}

Error linkUnnamed(File& file, std::string_view name) {
  if (file.fd < 0 || !file.unnamed) return kFileNotOpen;
  const std::string entry(name);
  const std::string self = "/proc/self/fd/" + std::to_string(file.fd);
  int linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, entry.c_str(), AT_SYMLINK_FOLLOW);
  // Without /proc, a descriptor is linked by itself (which takes root's privilege).
  if (linked != 0 && errno == ENOENT) {
    linked = ::linkat(file.fd, "", AT_FDCWD, entry.c_str(), AT_EMPTY_PATH);
  }
  if (linked != 0) return fromErrno(errno);
  file.entry = entry;
  file.unnamed = false;
  return kOk;
}

Error copyOwnerAndMode(File& file, const FileIdentity& model) {
  if (file.fd < 0) return kFileNotOpen;
  if (model.owner != file.identity.owner || model.group != file.identity.group) {
    if (::fchown(file.fd, model.owner, model.group) != 0) {
      if (errno != EPERM) return fromErrno(errno);
      // Only root gives a file away; the group alone is given where this account belongs to it,
      // and stays as it is otherwise.
      [[maybe_unused]] const int given = ::fchown(file.fd, static_cast<uid_t>(-1), model.group);
    }
  }
  // After the owner: a change of owner may clear the set-id bits.
  if (::fchmod(file.fd, model.mode) != 0) return fromErrno(errno);
  return kOk;
}

Error applyCreationMode(File& file) {
  if (file.fd < 0) return kFileNotOpen;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(file.fd, 0666 & ~mask) != 0) return fromErrno(errno);
  return kOk;
}

Error refreshIdentity(File& file) {
  struct stat status {};
  if (file.fd < 0) return kFileNotOpen;
  if (::fstat(file.fd, &status) != 0) return fromErrno(errno);
  file.identity = identityFrom(status);
  file.size = file.identity.size;
  return kOk;
}

Error identityOf(std::string_view name, FileIdentity& identity) {
  const std::string entry = resolveName(name);
  struct stat status {};
  if (::stat(entry.c_str(), &status) != 0) return fromErrno(errno);
  identity = identityFrom(status);
  return kOk;
}

Error readInPlaceRefilling(File& file, size_t count, std::span<const uint8_t>& bytes) {
  if (file.fd < 0) return kFileNotOpen;
  if (file.writeHeld != 0) {
    if (const Error error = flush(file); error != kOk) return error;
  }
  if (file.readEnd - file.readPos < count) {
    if (const Error error = fill(file, count); error != kOk) return error;
    if (file.readEnd - file.readPos < count) return kShortRead;
  }
  // Flushed and filled: the bytes are held now.
  return readInPlace(file, count, bytes);
}

Error readExact(File& file, std::span<uint8_t> out) {
  std::span<const uint8_t> bytes;
  if (const Error error = readInPlace(file, out.size(), bytes); error != kOk) return error;
  std::memcpy(out.data(), bytes.data(), bytes.size());
  return kOk;
}

Error write(File& file, std::span<const uint8_t> bytes) {
  if (file.fd < 0) return kFileNotOpen;
  // Bytes read ahead lie after the position and are stale once it is written.
  file.readPos = file.readEnd = 0;
  if (file.writeBuffer.empty()) file.writeBuffer.resize(kWriteBufferSize);
  if (roomFor(file, bytes.size())) {
    appendToBuffer(file, bytes);
    return kOk;
  }
  while (!bytes.empty()) {
    if (file.writeHeld == 0 && bytes.size() >= kWriteBufferSize) {
      if (const Error error = writeAll(file.fd, bytes, file.position); error != kOk) return error;
      file.position += bytes.size();
      file.size = std::max(file.size, file.position);
      return kOk;
    }
    const size_t take = std::min(kWriteBufferSize - file.writeHeld, bytes.size());
    appendToBuffer(file, bytes.first(take));
    bytes = bytes.subspan(take);
    if (file.writeHeld == kWriteBufferSize) {
      if (const Error error = flush(file); error != kOk) return error;
    }
  }
  return kOk;
}

Error write(File& file, std::string_view bytes) {
  return write(file, asBytes(bytes));
}

Error writeTextLine(File& file, std::string_view bytes) {
  constexpr std::string_view kLineEnd = "\r\n";
  // A line that fits goes into the buffer in one step.
  if (const std::span<uint8_t> space = writeSpace(file, bytes.size() + kLineEnd.size());
      !space.empty()) {
    std::memcpy(space.data(), bytes.data(), bytes.size());
    std::memcpy(space.data() + bytes.size(), kLineEnd.data(), kLineEnd.size());
    return kOk;
  }
  if (const Error error = write(file, bytes); error != kOk) return error;
  return write(file, kLineEnd);
}

Error flush(File& file) {
  if (file.fd < 0) return kFileNotOpen;
  if (file.writeHeld == 0) return kOk;
  // A full buffer going past the reservation: the file is long, and longer to come.
  if (file.writeHeld == kWriteBufferSize && file.position > file.reservedTo) {
    reserveSpace(file, 2 * file.position);
  }
  const uint64_t offset = file.position - file.writeHeld;
  const Error error =
      writeAll(file.fd, std::span<const uint8_t>(file.writeBuffer.data(), file.writeHeld), offset);
  // Written, or lost with the error reported: never written twice.
  file.writeHeld = 0;
  return error;
}

void reserveSpace(File& file, uint64_t bytes) {
  const uint64_t from = std::max(file.size, file.reservedTo);
  if (file.fd < 0 || bytes <= from) return;
  const uint64_t wanted = bytes - from;
  // Asked once: a file system without reservations is not asked again for the same blocks.
  file.reservedTo = bytes;
  // Where the disk could fill up, a reservation would only change which file meets the full disk
  // first: then none is made.
  struct statvfs disk {};
  if (::fstatvfs(file.fd, &disk) != 0 ||
      disk.f_bavail < (kReserveRoomFactor * wanted + kReserveRoomSpare) / disk.f_frsize) {
    return;
  }
  // A failure changes nothing for the writes.
  if (::fallocate(file.fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                  static_cast<off_t>(wanted)) == 0) {
    file.reservedBeyondSize = true;
  }
}

Error sync(File& file) {
  if (const Error error = flush(file); error != kOk) return error;
  if (::fsync(file.fd) != 0) return fromErrno(errno);
  return kOk;
}

Error close(File& file) {
  if (file.fd < 0) return kFileNotOpen;
  Error error = flush(file);
  // Blocks reserved past the end are returned; the data is not touched, so nothing to report.
  if (file.reservedBeyondSize && file.reservedTo > file.size) {
    [[maybe_unused]] const int returned = ::ftruncate(file.fd, static_cast<off_t>(file.size));
  }
  // The descriptor is gone after close whatever it returns; EINTR reports nothing lost.
  if (::close(file.fd) != 0 && error == kOk && errno != EINTR) error = fromErrno(errno);
  file.fd = -1;
  file.readBuffer = {};
  file.readPos = file.readEnd = 0;
  file.writeBuffer = {};
  file.writeHeld = 0;
  return error;
}

}  // namespace dos
