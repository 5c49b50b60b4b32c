// Text appended to a file by making it where it goes: straight into the file's write buffer when
// that has room, else into a buffer on the stack that is then written. The reports' entries and
// the bulletins' user lines are made this way, one write per entry or line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "platform/dos/dos_file.h"

namespace skorv {

// Each put writes at `out` and returns the end of what it wrote. The position is passed by value
// so that it can stay in a register while the text is written.
inline char* put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

inline char* put(char* out, char c) {
  *out = c;
  return out + 1;
}

// Every stored byte of a text field, NULs and trailing spaces included.
template <size_t N>
char* put(char* out, std::span<const uint8_t, N> field) {
  std::memcpy(out, field.data(), N);
  return out + N;
}

// Appends to the file the text that `make(char* out)` writes at `out`, at most kLimit bytes; make
// returns the end of it. Returns the error number of the write (none while the text goes into
// the buffer).
template <size_t kLimit, typename Make>
[[nodiscard]] dos::Error writeText(dos::File& file, const Make& make) {
  std::array<char, kLimit> onStack;  // used only when the write buffer lacks room
  const std::span<uint8_t> space = dos::writeSpaceUpTo(file, kLimit);
  char* const start = space.empty() ? onStack.data() : reinterpret_cast<char*>(space.data());
  const size_t length = static_cast<size_t>(make(start) - start);
  if (space.empty()) return dos::write(file, std::string_view(start, length));
  dos::commitWriteSpace(file, length);
  return dos::kOk;
}

}  // namespace skorv
