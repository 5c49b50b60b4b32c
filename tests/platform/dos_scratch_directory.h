// A fresh temporary directory as the current directory for each test, and raw file helpers that
// go around the code under test.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace dos {

using Bytes = std::vector<uint8_t>;

// The current directory belongs to the whole process, so tests on this fixture must not run side
// by side in threads. Names given to the helpers are relative to the scratch directory.
class ScratchDirectory : public testing::Test {
 protected:
  void SetUp() override {
    char previous[PATH_MAX];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    previous_ = previous;
    // mkdtemp writes the real name over the six X characters, so the string must be writable and
    // holds the finished path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "dosfile-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    ASSERT_EQ(chdir(directory_.c_str()), 0);
  }

  void TearDown() override {
    // The test leaves the directory before it is removed; otherwise the next getcwd would have no
    // directory to name.
    ASSERT_EQ(chdir(previous_.c_str()), 0);
    std::error_code ignored;
    // Read-only files go with their directory.
    std::filesystem::remove_all(directory_, ignored);
  }

  static void put(const std::string& name, const Bytes& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << name;
  }
  static void put(const std::string& name, const std::string& text) {
    put(name, Bytes(text.begin(), text.end()));
  }
  static void putReadOnly(const std::string& name, const std::string& text) {
    put(name, text);
    // The mode is set after the writing, because a file already at 0444 would refuse to be opened
    // for it, except to root.
    ASSERT_EQ(chmod(name.c_str(), 0444), 0) << name;
  }

  static Bytes contents(const std::string& name) {
    // A missing file reads as empty, like an empty one; listing tells them apart.
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static std::string text(const std::string& name) {
    const Bytes bytes = contents(name);
    return std::string(bytes.begin(), bytes.end());
  }

  // The names in the directory, sorted.
  static std::vector<std::string> listing() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
      names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, so tests could not compare the list without the sort.
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string previous_;
  std::string directory_;
};

}  // namespace dos
