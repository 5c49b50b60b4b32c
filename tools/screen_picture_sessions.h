// The pictures of the README: the programs' own screens, made by running their code in the
// current directory (a sample board) on a console device that keeps what it was shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/screen_picture_font.h"

namespace skorv {

struct NamedPicture {
  std::string name;  // the file name, "install-menu.png"
  std::vector<uint8_t> png;
};

// The pictures, or why there are none (`error` empty on success).
struct ProgramPictures {
  std::vector<NamedPicture> pictures;
  std::string error;
};

// Runs install (its menu, an option's prompt, a refused answer, the abort) and then skorv (its
// title, the record loop, the end) in the current directory, which must hold a sample board:
// skorv rewrites its user file. Then writes the bulletins over the sample board's users there and
// pictures the colour one as a caller's terminal shows it. Fails when a program ends with another
// exit code than a run of those keys gives, when a screen to be pictured never showed, or when
// the bulletin cannot be written or read back.
ProgramPictures makeProgramPictures(const GlyphSet& glyphs);

}  // namespace skorv
