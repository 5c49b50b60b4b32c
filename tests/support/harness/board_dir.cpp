#include "tests/support/harness/board_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>

namespace e2e {

namespace fs = std::filesystem;

void writeFile(const BoardDir& board, const std::string& name, std::string_view bytes) {
  test_support::writeWholeFile(board.path / name, bytes);
}

std::optional<std::string> readFile(const BoardDir& board, const std::string& name) {
  return test_support::readFileIfAny(board.path / name);
}

void makeReadOnly(const BoardDir& board, const std::string& name) {
  std::error_code error;
  fs::permissions(board.path / name,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                  fs::perm_options::replace, error);
  if (error) ADD_FAILURE() << "chmod " << (board.path / name).string() << ": " << error.message();
}

std::vector<std::string> entries(const BoardDir& board) {
  return test_support::entryNames(board.path);
}

void PrintTo(const EntryState& state, std::ostream* os) {
  *os << state.content.size() << " bytes, modified at " << state.modifiedNs << " ns";
}

std::map<std::string, EntryState> directoryState(const fs::path& directory) {
  std::map<std::string, EntryState> all;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    struct stat status {};
    EXPECT_EQ(lstat(entry.path().c_str(), &status), 0) << entry.path();
    EntryState& state = all[name];
    state.modifiedNs = status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec;
    if (S_ISLNK(status.st_mode)) {
      state.content = "-> " + fs::read_symlink(entry.path()).string();
    } else if (S_ISREG(status.st_mode)) {
      state.content = test_support::readWholeFile(entry.path());
    } else {
      state.content = "(not a regular file)";
    }
  }
  return all;
}

}  // namespace e2e
