// A test fixture whose every test runs in its own scratch directory, made current, with file
// helpers that go around the code under test: for the tests of the DOS file layer and of the
// writers that use it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_directory.h"

namespace test_support {

using Bytes = std::vector<uint8_t>;

class RawFilesTest : public ::testing::Test {
 protected:
  static void put(const std::string& name, const Bytes& bytes) {
    writeWholeFile(name, std::string(bytes.begin(), bytes.end()));
  }
  static void put(const std::string& name, const std::string& text) { writeWholeFile(name, text); }
  static void putReadOnly(const std::string& name, const std::string& text) {
    put(name, text);
    // Without any write permission: the read-only attribute on Windows.
    std::error_code error;
    std::filesystem::permissions(name,
                                 std::filesystem::perms::owner_read |
                                     std::filesystem::perms::group_read |
                                     std::filesystem::perms::others_read,
                                 error);
    ASSERT_FALSE(error) << name << ": " << error.message();
  }

  static Bytes contents(const std::string& name) {
    const std::string bytes = readWholeFile(name);
    return Bytes(bytes.begin(), bytes.end());
  }
  static std::string text(const std::string& name) { return readWholeFile(name); }

  // The names in the directory, sorted.
  static std::vector<std::string> listing() { return entryNames("."); }

 private:
  ScratchDirectory directory_;
};

}  // namespace test_support
