#include "tools/screen_picture_bulletin.h"

#include <fstream>
#include <iterator>
#include <string>

#include "common/console.h"
#include "output/bulletins.h"
#include "tools/screen_picture_terminal.h"

namespace skorv {
namespace {

Outcome writeBulletins(Console& console, const std::vector<UserRecord>& users,
                       const ConfigRecord& config) {
  Bulletins bulletins;
  if (Outcome o = openBulletins(console, bulletins, {}); o.stops()) return o;
  for (const UserRecord& user : users) {
    if (Outcome o = writeBulletinLine(console, bulletins, user, config); o.stops()) return o;
  }
  if (Outcome o = closeBulletins(console, bulletins); o.stops()) return o;
  if (dos::putInPlace(bulletins.plain) != dos::kOk ||
      dos::putInPlace(bulletins.colour) != dos::kOk) {
    return Outcome::exit(1);
  }
  return Outcome::proceed();
}

}  // namespace

BulletinScreen colourBulletinScreen(const std::vector<UserRecord>& users,
                                    const ConfigRecord& config) {
  Console console = makeConsole(ConsoleDevice{});
  if (const Outcome o = writeBulletins(console, users, config); o.stops()) {
    BulletinScreen result;
    result.error = "the bulletin writer stopped with exit code " + std::to_string(o.exitCode);
    return result;
  }
  return shownColourBulletin();
}

BulletinScreen shownColourBulletin() {
  BulletinScreen result;
  std::ifstream in(kColourBulletinName, std::ios::binary);
  if (!in) {
    result.error = std::string("cannot read ") + kColourBulletinName;
    return result;
  }
  result.screen = terminalScreen(
      std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
  return result;
}

}  // namespace skorv
