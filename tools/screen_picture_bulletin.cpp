/*
 * Reads the bulletin file whole and runs it through the terminal emulator, giving back a screen or
 * an error text.
 */
#include "tools/screen_picture_bulletin.h"

#include <fstream>
#include <iterator>
#include <string>

#include "common/board_files.h"
#include "tools/screen_picture_terminal.h"

namespace skorv {

BulletinScreen shownColourBulletin() {
  BulletinScreen result;
  std::ifstream in(kColourBulletinName, std::ios::binary);
  if (!in) {
    result.error = std::string("cannot read ") + kColourBulletinName;
    return result;
  }
  // Stream buffer iterators skip no whitespace, so spaces and line ends reach the terminal too.
  result.screen = terminalScreen(
      std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
  return result;
}

}  // namespace skorv
