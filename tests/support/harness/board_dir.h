// A board's main directory for one test, with whole-file reads and writes as bytes and the
// directory's state as a test compares it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/scratch_directory.h"

namespace e2e {

// The scratch directory of the test, kept aside: the programs run in it, the test does not.
struct BoardDir : test_support::ScratchDirectory {
  BoardDir() : ScratchDirectory(Use::kAside) {}
};

// Creates or replaces the file with exactly these bytes; adds a test failure when it cannot.
void writeFile(const BoardDir& board, const std::string& name, std::string_view bytes);
// The whole file, or nullopt when there is no such file.
std::optional<std::string> readFile(const BoardDir& board, const std::string& name);
// Takes every write permission bit away: the DOS read-only attribute.
void makeReadOnly(const BoardDir& board, const std::string& name);
// The names in the directory, sorted by byte value.
std::vector<std::string> entries(const BoardDir& board);

// One entry of a directory as a test compares it before and after a program ran.
struct EntryState {
  std::string content;     // the bytes; "-> TARGET" for a symbolic link; a mark for anything else
  int64_t modifiedNs = 0;  // the entry's own modification time (a link's, not its target's)
  friend bool operator==(const EntryState&, const EntryState&) = default;
};
void PrintTo(const EntryState& state, std::ostream* os);

// Every entry of the directory by name. A FIFO or device is never opened.
std::map<std::string, EntryState> directoryState(const std::filesystem::path& directory);

}  // namespace e2e
