// A board's main directory for one test: a fresh temporary directory, with whole-file reads and
// writes as bytes. The directory is removed at the end of the test, or kept and named in the
// test's output when the test failed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

struct BoardDir {
  std::filesystem::path path;  // empty when no directory could be made (the test has failed)

  BoardDir();
  ~BoardDir();
  BoardDir(const BoardDir&) = delete;
  BoardDir& operator=(const BoardDir&) = delete;
};

// Creates or replaces the file with exactly these bytes; adds a test failure when it cannot.
void writeFile(const BoardDir& board, const std::string& name, std::string_view bytes);
// The whole file, or nullopt when there is no such file.
std::optional<std::string> readFile(const BoardDir& board, const std::string& name);
// Takes every write permission bit away: the DOS read-only attribute.
void makeReadOnly(const BoardDir& board, const std::string& name);
// The names in the directory, sorted by byte value.
std::vector<std::string> entries(const BoardDir& board);

}  // namespace e2e
