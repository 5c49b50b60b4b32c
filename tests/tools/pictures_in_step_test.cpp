// The pictures in docs/pictures are those of the programs as they are now: made again into the
// build tree by the same tool that scripts/make-pictures runs, they are equal byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace skorv {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, not an error.
std::vector<char> bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The error_code overload makes a missing directory an empty set instead of an exception, and the
// comparison of names then reports it.
std::set<std::string> pngNames(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code missing;
  for (const auto& entry : fs::directory_iterator(dir, missing)) {
    if (entry.path().extension() == ".png") names.insert(entry.path().filename().string());
  }
  return names;
}

// Drops standard output only, so a tool's error messages still reach the test log.
int run(const std::string& command) {
  return std::system((command + " >/dev/null").c_str());
}

TEST(PicturesInStep, TheCommittedPicturesAreThoseTheProgramsShowNow) {
  const fs::path work = fs::absolute("pictures_now");
  const fs::path board = work / "board";
  const fs::path made = work / "pictures";
  // Pictures left by an earlier run would otherwise count among those made now.
  fs::remove_all(work);
  fs::create_directories(board);
  fs::create_directories(made);
  ASSERT_EQ(run(std::string(MAKE_SAMPLE_BOARD) + " " + board.string()), 0);
  ASSERT_EQ(run(std::string(SCREEN_PICTURES) + " " + board.string() + " " + made.string()), 0);

  const fs::path committed = DOCS_PICTURES_DIR;
  const std::string remedy = "; run scripts/make-pictures and commit docs/pictures";
  EXPECT_EQ(pngNames(committed), pngNames(made))
      << "docs/pictures does not hold the pictures the tool makes (" << made << ")" << remedy;
  for (const std::string& name : pngNames(made)) {
    // A name missing here has already failed the comparison of names, so it is not reported again
    // as a difference in content.
    if (!fs::exists(committed / name)) continue;
    // Compared inside EXPECT_TRUE so that a failure does not print the bytes of both files.
    EXPECT_TRUE(bytesOf(committed / name) == bytesOf(made / name))
        << "docs/pictures/" << name << " is not what the programs show now (that is in "
        << (made / name) << ")" << remedy;
  }
}

}  // namespace
}  // namespace skorv
