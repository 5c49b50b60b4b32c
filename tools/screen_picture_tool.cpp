// Writes the pictures of the programs' screens that the README shows.
//
//   screen_pictures BOARD_DIR OUT_DIR
//
// BOARD_DIR is a sample board made by make_sample_board (skorv rewrites its user file); the
// pictures are written into OUT_DIR as PNG files. Exit code 0, or 1 with the reason on standard
// error.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/screen_picture_font.h"
#include "tools/screen_picture_png.h"
#include "tools/screen_picture_sessions.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s BOARD_DIR OUT_DIR\n", argv[0]);
    return 1;
  }
  std::error_code ec;
  const std::filesystem::path out = std::filesystem::absolute(argv[2], ec);
  const skorv::GlyphSetLoad font = skorv::loadGlyphSet(skorv::kPictureFontPath);
  if (!font.error.empty()) {
    std::fprintf(stderr, "screen_pictures: %s\n", font.error.c_str());
    return 1;
  }
  if (ec || chdir(argv[1]) != 0) {
    std::fprintf(stderr, "screen_pictures: cannot work in %s\n", argv[1]);
    return 1;
  }
  const skorv::ProgramPictures made = skorv::makeProgramPictures(font.set);
  if (!made.error.empty()) {
    std::fprintf(stderr, "screen_pictures: %s\n", made.error.c_str());
    return 1;
  }
  for (const skorv::NamedPicture& picture : made.pictures) {
    const std::string path = (out / picture.name).string();
    if (picture.png.empty() || !skorv::writeFileBytes(path, picture.png)) {
      std::fprintf(stderr, "screen_pictures: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
