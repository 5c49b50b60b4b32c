/*
 * Gives a test a private directory under the system temp directory and the helpers that fill and
 * inspect it. The helpers join a name to the board's path and report trouble as non-fatal test
 * failures, so the test runs on after one. directoryState takes a bare path instead and returns a
 * map that two calls can compare, by content and modification time.
 */
#include "tests/e2e/harness/board_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>

namespace e2e {

namespace fs = std::filesystem;

BoardDir::BoardDir() {
  std::string pattern = (fs::temp_directory_path() / "skorv-board-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so pattern holds the real name only after it succeeds.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp " << pattern;
    return;
  }
  path = pattern;
}

BoardDir::~BoardDir() {
  if (path.empty()) return;
  if (::testing::Test::HasFailure()) {
    std::cout << "board directory kept: " << path.string() << '\n';
    return;
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

void writeFile(const BoardDir& board, const std::string& name, std::string_view bytes) {
  std::ofstream out(board.path / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a write that fails only then still shows in the stream state
  // tested next.
  out.close();
  if (!out) ADD_FAILURE() << "cannot write " << (board.path / name).string();
}

std::optional<std::string> readFile(const BoardDir& board, const std::string& name) {
  std::ifstream in(board.path / name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void makeReadOnly(const BoardDir& board, const std::string& name) {
  std::error_code error;
  fs::permissions(board.path / name,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                  fs::perm_options::replace, error);
  if (error) ADD_FAILURE() << "chmod " << (board.path / name).string() << ": " << error.message();
}

std::vector<std::string> entries(const BoardDir& board) {
  std::vector<std::string> names;
  // If the directory cannot be opened, the iterator equals end and the list comes back empty.
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(board.path, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void PrintTo(const EntryState& state, std::ostream* os) {
  *os << state.content.size() << " bytes, modified at " << state.modifiedNs << " ns";
}

std::map<std::string, EntryState> directoryState(const fs::path& directory) {
  std::map<std::string, EntryState> all;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    struct stat status {};
    // lstat describes a symbolic link itself, so a dangling link is still recorded.
    EXPECT_EQ(lstat(entry.path().c_str(), &status), 0) << entry.path();
    EntryState& state = all[name];
    // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005.
    state.modifiedNs = status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec;
    if (S_ISLNK(status.st_mode)) {
      state.content = "-> " + fs::read_symlink(entry.path()).string();
    } else if (S_ISREG(status.st_mode)) {
      std::ifstream in(entry.path(), std::ios::binary);
      state.content = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    } else {
      state.content = "(not a regular file)";
    }
  }
  return all;
}

}  // namespace e2e
