// The operating system's side of an open DOS file, beneath the buffers of dos_file.cpp: each
// system has its own (posix/file_system.cpp, windows/file_system.cpp), with the operations of
// dos_file.h that only the system can do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "platform/dos/dos_file.h"

namespace dos::system {

// Calls `each` with the name of every entry of the current directory. An unreadable directory
// lists nothing.
void listDirectory(const std::function<void(std::string_view name)>& each);
// True when the current directory has an entry of this exact name (a dangling link included).
bool entryExists(std::string_view name);

// Reads up to `size` bytes at `offset` into `data`; `got` is 0 at the end of the file.
[[nodiscard]] Error readAt(const File& file, uint8_t* data, size_t size, uint64_t offset,
                           size_t& got);
// Writes every byte at `offset`. Stopping short (nothing written, or an error after some bytes):
// 101.
[[nodiscard]] Error writeAt(const File& file, std::span<const uint8_t> bytes, uint64_t offset);
// Waits until the file's data is on the disk.
[[nodiscard]] Error syncData(const File& file);
// Gives back disk space reserved past the end, then closes the descriptor; the File has none
// after it, whatever it reports.
[[nodiscard]] Error closeDescriptor(File& file);

}  // namespace dos::system
