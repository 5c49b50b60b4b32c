#include "platform/dos/dos_file.h"

#include <algorithm>
#include <cstring>

#include "platform/dos/file_system.h"

namespace dos {
using detail::roomFor;
using detail::takeBufferSpace;

namespace {

constexpr size_t kReadBufferSize = 256 * 1024;
constexpr size_t kWriteBufferSize = 256 * 1024;
// Each write past the system's cache costs the system about as much as 100 KiB of copying, so
// a long file's are gathered into a larger buffer: 1 MiB saved a fifth of a 1,000,000-user
// night's CPU against 256 KiB; 2 and 4 MiB saved no more.
constexpr size_t kLongFileBufferSize = 1024 * 1024;
constexpr uint64_t kLongFile = 16 * 1024 * 1024;

// Reads into the read buffer from `at` on, at `offset` in the file, until at least `wanted`
// bytes are held there or the file ends; `readEnd` follows.
Error readInto(File& file, size_t at, uint64_t offset, size_t wanted) {
  file.readEnd = at;
  while (file.readEnd - at < wanted) {
    size_t got = 0;
    if (const Error error = fileSystem().readAt(file.fd, file.readBuffer.data() + file.readEnd,
                                                file.readBuffer.size() - file.readEnd,
                                                offset + (file.readEnd - at), got);
        error != kOk) {
      return error;
    }
    if (got == 0) break;
    file.readEnd += got;
  }
  return kOk;
}

// True when the next read of a long file that is only read is best made past the system's cache:
// it starts at a block, what is held fits before it, and the system holds little of what it
// would read. Past the cache the disk fills the program's buffer itself, which spares the system
// making cache pages for a file it does not hold and copying them.
bool readsPastTheCache(File& file, uint64_t from, size_t held, size_t wanted) {
  if (file.size < kLongFile || !file.writeBuffer.empty() || from % kDirectBlock != 0 ||
      held > kDirectBlock || wanted > kLongFileBufferSize) {
    return false;
  }
  const bool direct =
      !file.bypassRefused && !fileSystem().inCache(file.fd, from, kLongFileBufferSize);
  if (direct == file.readsDirect) return direct;
  if (fileSystem().bypassCache(file.fd, direct)) {
    file.readsDirect = direct;
  } else if (direct) {
    file.bypassRefused = true;  // not asked again
  }
  return file.readsDirect;
}

// Reads ahead until at least `wanted` bytes are held or the file ends. Past the cache the held
// bytes go just before the first block read, so that the read lands aligned in memory too.
Error fill(File& file, size_t wanted) {
  const size_t held = file.readEnd - file.readPos;
  if (readsPastTheCache(file, file.position + held, held, wanted)) {
    if (file.readBuffer.size() < kDirectBlock + kLongFileBufferSize) {
      file.readBuffer.resize(kDirectBlock + kLongFileBufferSize);
    }
    std::memmove(file.readBuffer.data() + kDirectBlock - held,
                 file.readBuffer.data() + file.readPos, held);
    file.readPos = kDirectBlock - held;
    return readInto(file, kDirectBlock, file.position + held, wanted - held);
  }
  const size_t capacity = std::max(kReadBufferSize, wanted);
  if (file.readBuffer.size() < capacity) file.readBuffer.resize(capacity);
  std::memmove(file.readBuffer.data(), file.readBuffer.data() + file.readPos, held);
  file.readPos = 0;
  return readInto(file, held, file.position + held, wanted - held);
}

// Writes every byte at `offset`. Stopping short (nothing written, or an error after some bytes):
// 101.
Error writeAll(const File& file, std::span<const uint8_t> bytes, uint64_t offset) {
  size_t done = 0;
  while (done < bytes.size()) {
    size_t written = 0;
    const Error error = fileSystem().writeAt(file.fd, bytes.subspan(done), offset + done, written);
    if (error != kOk) return done > 0 ? kDiskFull : error;
    if (written == 0) return kDiskFull;
    done += written;
  }
  return kOk;
}

// Copies bytes that fit into the write buffer.
void appendToBuffer(File& file, std::span<const uint8_t> bytes) {
  std::memcpy(takeBufferSpace(file, bytes.size()), bytes.data(), bytes.size());
}

// Writes the first `count` of the `held` bytes of `buffer`, which lie at `offset` in the file, and
// keeps the rest at the buffer's start.
Error writeFront(const File& file, BlockBuffer& buffer, size_t& held, uint64_t offset,
                 size_t count) {
  const Error error = writeAll(file, std::span<const uint8_t>(buffer.data(), count), offset);
  // Written, or lost with the error reported: never written twice.
  held = error != kOk ? 0 : held - count;
  std::memmove(buffer.data(), buffer.data() + count, held);
  return error;
}

// The write buffer's first `count` bytes, where the position less the bytes held says.
Error writeBuffered(File& file, size_t count) {
  return writeFront(file, file.writeBuffer, file.writeHeld, file.position - file.writeHeld, count);
}

// Moves the write buffer's bytes to the end of those gathered for the next write past the cache.
void gather(File& file) {
  std::memcpy(file.directBuffer.data() + file.directHeld, file.writeBuffer.data(), file.writeHeld);
  file.directHeld += file.writeHeld;
  file.writeHeld = 0;
}

// The first `count` bytes gathered, which lie before those in the write buffer.
Error writeGathered(File& file, size_t count) {
  return writeFront(file, file.directBuffer, file.directHeld,
                    file.position - file.writeHeld - file.directHeld, count);
}

// A full buffer: the file is long, and longer to come. Going past the reservation, it reserves
// more. A file reserved long from its start (the new user file, at its whole length) goes past
// the system's cache from its first full buffer on, where the file system takes that: its full
// buffers are gathered into one of 1 MiB, and that is written.
Error writeFullBuffer(File& file) {
  if (file.position > file.reservedTo) reserveSpace(file, 2 * file.position);
  if (file.position == kWriteBufferSize && file.reservedTo >= kLongFile && !file.writesDirect &&
      fileSystem().bypassCache(file.fd, true)) {
    file.writesDirect = true;
    file.directBuffer.resize(kLongFileBufferSize);
  }
  if (!file.writesDirect) return writeBuffered(file, file.writeHeld);
  gather(file);
  if (file.directHeld < file.directBuffer.size()) return kOk;
  return writeGathered(file, file.directHeld);
}

std::span<const uint8_t> asBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

Error readInPlaceRefilling(File& file, size_t count, std::span<const uint8_t>& bytes) {
  if (file.fd < 0) return kFileNotOpen;
  if (file.writeHeld != 0 || file.directHeld != 0) {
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
    // Bytes that fill a buffer go from where they are, unless the file's writes go past the
    // system's cache.
    if (file.writeHeld == 0 && bytes.size() >= kWriteBufferSize && !file.writesDirect) {
      if (const Error error = writeAll(file, bytes, file.position); error != kOk) {
        return error;
      }
      file.position += bytes.size();
      file.size = std::max(file.size, file.position);
      return kOk;
    }
    const size_t take = std::min(file.writeBuffer.size() - file.writeHeld, bytes.size());
    appendToBuffer(file, bytes.first(take));
    bytes = bytes.subspan(take);
    if (file.writeHeld == file.writeBuffer.size()) {
      if (const Error error = writeFullBuffer(file); error != kOk) return error;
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
  if (file.writeHeld == 0 && file.directHeld == 0) return kOk;
  if (file.writeHeld == file.writeBuffer.size()) {
    if (const Error error = writeFullBuffer(file); error != kOk) return error;
  }
  if (!file.writesDirect) return file.writeHeld == 0 ? kOk : writeBuffered(file, file.writeHeld);
  // The whole blocks gathered past the cache, the part block after them through it.
  gather(file);
  if (const Error error = writeGathered(file, file.directHeld - file.directHeld % kDirectBlock);
      error != kOk) {
    return error;
  }
  std::memcpy(file.writeBuffer.data(), file.directBuffer.data(), file.directHeld);
  file.writeHeld = file.directHeld;
  file.directHeld = 0;
  file.directBuffer.release();
  file.writesDirect = false;
  if (file.writeHeld == 0) return kOk;
  (void)fileSystem().bypassCache(file.fd, false);
  return writeBuffered(file, file.writeHeld);
}

Error sync(File& file) {
  if (const Error error = flush(file); error != kOk) return error;
  return fileSystem().syncFile(file.fd);
}

Error close(File& file) {
  if (file.fd < 0) return kFileNotOpen;
  const Error flushed = flush(file);
  // Blocks reserved past the end are returned; the data is not touched, so nothing to report.
  if (file.reservedBeyondSize && file.reservedTo > file.size) {
    (void)fileSystem().setSize(file.fd, file.size);
  }
  // The descriptor is gone after this whatever it reports.
  const Error closed = fileSystem().close(file.fd.take());
  file.readBuffer.release();
  file.readPos = file.readEnd = 0;
  file.readsDirect = file.bypassRefused = false;
  file.writeBuffer.release();
  file.directBuffer.release();
  file.directHeld = 0;
  file.writesDirect = false;
  file.writeHeld = 0;
  return flushed != kOk ? flushed : closed;
}

}  // namespace dos
