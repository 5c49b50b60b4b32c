// The tests' one scratch directory: a fresh empty directory under the system's temporary
// directory for one test, made current or kept aside, and whole-file reads and writes that go
// around the code under test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// Removed at the end with everything in it (read-only files and directories included), unless
// the test has failed: then it is kept and its path is printed, for a look at what was left.
class ScratchDirectory {
 public:
  enum class Use {
    kCurrent,  // the current directory while the object lives; the previous one again after
    kAside,    // reached through `path` only
  };

  explicit ScratchDirectory(Use use = Use::kCurrent) {
    path = makeFreshDirectory();
    if (path.empty()) return;
    if (use == Use::kCurrent) {
      previous_ = std::filesystem::current_path();
      std::filesystem::current_path(path);
    }
  }
  ~ScratchDirectory() {
    if (previous_) std::filesystem::current_path(*previous_);
    if (path.empty()) return;
    if (::testing::Test::HasFailure()) {
      std::cout << "scratch directory kept: " << path.string() << '\n';
      return;
    }
    std::error_code ignored;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  std::filesystem::path path;  // empty when none could be made (the test has failed)

 private:
  // A new directory of a name no other test has (made, not found), readable by its owner alone.
  static std::filesystem::path makeFreshDirectory() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::filesystem::path candidate = base / ("skorv-test-" + std::to_string(random()));
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) {
        std::filesystem::permissions(candidate, std::filesystem::perms::owner_all, error);
        return candidate;
      }
    }
    ADD_FAILURE() << "no scratch directory under " << base;
    return {};
  }

  std::optional<std::filesystem::path> previous_;
};

// The whole file as bytes, or nullopt when it cannot be read.
inline std::optional<std::string> readFileIfAny(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The whole file as bytes; empty when it cannot be read.
inline std::string readWholeFile(const std::filesystem::path& file) {
  return readFileIfAny(file).value_or("");
}

// Creates or replaces the file with exactly these bytes; adds a test failure when it cannot.
inline void writeWholeFile(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  EXPECT_TRUE(out.good()) << "write " << file;
}

// The names in the directory, sorted by byte value.
inline std::vector<std::string> entryNames(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace test_support
