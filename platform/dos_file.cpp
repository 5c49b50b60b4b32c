#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/dos_entries.h"

namespace dos {
namespace {

constexpr size_t kReadBufferSize = 256 * 1024;
constexpr size_t kWriteBufferSize = 256 * 1024;
// A name that keeps turning up and vanishing again (a dangling link) is given up after this.
constexpr int kCreateAttempts = 3;

// Takes over an open descriptor, or closes it and refuses a directory and, when the file is to be
// written, a read-only file (5).
Error adopt(File& file, int fd, std::string_view name, std::string entry, bool writing) {
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    const Error error = fromErrno(errno);
    ::close(fd);
    return error;
  }
  if (S_ISDIR(status.st_mode) || (writing && isReadOnly(status))) {
    ::close(fd);
    return kAccessDenied;
  }
  file = File{};
  file.fd = fd;
  file.name = std::string(name);
  file.entry = std::move(entry);
  file.size = static_cast<uint64_t>(status.st_size);
  return kOk;
}

Error openResolved(File& file, std::string_view name, int flags, bool writing) {
  std::string entry = resolveName(name);
  const int fd = ::open(entry.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return fromErrno(errno);
  return adopt(file, fd, name, std::move(entry), writing);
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

}  // namespace

Error openExisting(File& file, std::string_view name) {
  return openResolved(file, name, O_RDWR, true);
}

Error openForReading(File& file, std::string_view name) {
  return openResolved(file, name, O_RDONLY, false);
}

Error create(File& file, std::string_view name) {
  std::string entry = resolveName(name);
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    int fd = ::open(entry.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      // Truncated only once it is known not to be read-only.
      if (const Error error = adopt(file, fd, name, entry, true); error != kOk) return error;
      if (::ftruncate(file.fd, 0) != 0) {
        const Error error = fromErrno(errno);
        ::close(file.fd);
        file.fd = -1;
        return error;
      }
      file.size = 0;
      return kOk;
    }
    if (errno != ENOENT) return fromErrno(errno);
    fd = ::open(entry.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // A new file is ours to write whatever mode the umask left it.
    if (fd >= 0) return adopt(file, fd, name, entry, false);
    if (errno != EEXIST) return fromErrno(errno);
  }
  return kAccessDenied;
}

Error readExact(File& file, std::span<uint8_t> out) {
  if (file.fd < 0) return kFileNotOpen;
  if (const Error error = flush(file); error != kOk) return error;
  if (file.readEnd - file.readPos < out.size()) {
    if (const Error error = fill(file, out.size()); error != kOk) return error;
    if (file.readEnd - file.readPos < out.size()) return kShortRead;
  }
  std::memcpy(out.data(), file.readBuffer.data() + file.readPos, out.size());
  file.readPos += out.size();
  file.position += out.size();
  return kOk;
}

bool atEnd(const File& file) {
  return file.position >= file.size;
}

Error write(File& file, std::span<const uint8_t> bytes) {
  if (file.fd < 0) return kFileNotOpen;
  // Bytes read ahead lie after the position and are stale once it is written.
  file.readPos = file.readEnd = 0;
  while (!bytes.empty()) {
    if (file.writeBuffer.empty() && bytes.size() >= kWriteBufferSize) {
      if (const Error error = writeAll(file.fd, bytes, file.position); error != kOk) return error;
      file.position += bytes.size();
      bytes = {};
    } else {
      if (file.writeBuffer.capacity() < kWriteBufferSize)
        file.writeBuffer.reserve(kWriteBufferSize);
      const size_t take = std::min(kWriteBufferSize - file.writeBuffer.size(), bytes.size());
      file.writeBuffer.insert(file.writeBuffer.end(), bytes.begin(),
                              bytes.begin() + static_cast<std::ptrdiff_t>(take));
      file.position += take;
      bytes = bytes.subspan(take);
      if (file.writeBuffer.size() == kWriteBufferSize) {
        if (const Error error = flush(file); error != kOk) return error;
      }
    }
    file.size = std::max(file.size, file.position);
  }
  return kOk;
}

Error write(File& file, std::string_view bytes) {
  return write(file, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

Error writeTextLine(File& file, std::string_view bytes) {
  if (const Error error = write(file, bytes); error != kOk) return error;
  return write(file, std::string_view("\r\n"));
}

Error flush(File& file) {
  if (file.fd < 0) return kFileNotOpen;
  if (file.writeBuffer.empty()) return kOk;
  const uint64_t offset = file.position - file.writeBuffer.size();
  const Error error = writeAll(file.fd, file.writeBuffer, offset);
  // Written, or lost with the error reported: never written twice.
  file.writeBuffer.clear();
  return error;
}

Error sync(File& file) {
  if (const Error error = flush(file); error != kOk) return error;
  if (::fsync(file.fd) != 0) return fromErrno(errno);
  return kOk;
}

Error close(File& file) {
  if (file.fd < 0) return kFileNotOpen;
  Error error = flush(file);
  // The descriptor is gone after close whatever it returns; EINTR reports nothing lost.
  if (::close(file.fd) != 0 && error == kOk && errno != EINTR) error = fromErrno(errno);
  file.fd = -1;
  file.readBuffer = {};
  file.readPos = file.readEnd = 0;
  file.writeBuffer = {};
  return error;
}

}  // namespace dos
