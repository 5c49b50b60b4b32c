// A board before a rewriting night and before install's E, both programs run in this process on
// whatever file system is in use, and what must hold of every state the board's files are found
// in afterwards: nothing is ever lost, and a success is on the disk.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/board_files.h"
#include "common/config_record.h"
#include "common/console.h"
#include "platform/dos/directory_lock.h"
#include "platform/graphics/graphics_memory_display.h"
#include "ratio/run_driver.h"
#include "setup/settings_file.h"
#include "tests/support/disks/memory_disk.h"
#include "tests/support/scripted_device.h"
#include "title/title_screen.h"
#include "tools/sample_board.h"

namespace skorv::board_states {

// A directory as names and what each file holds.
using Image = std::map<std::string, std::string>;

inline std::string asText(const auto& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Last night's board: settings with both automatic modes and the bulletins on, a few dozen users
// of every kind, the backup, reports and bulletins of the night before.
inline Image lastNight() {
  return {{kConfigFileName, asText(encodeConfig(sample::sampleConfig()))},
          {kUserFileName, asText(sample::userFileBytes(sample::sampleUsers()))},
          {kBackupUserFileName, "the user file of the night before"},
          {kViolationReportName, "last night's violators\r\n"},
          {kReinstatementReportName, "last night's reinstated\r\n"},
          {kPlainBulletinName, "last night's bulletin\r\n"},
          {kColourBulletinName, "last night's colour bulletin\r\n"}};
}

// The boards a rewriting night is walked on: last night's; the same with a leftover $$USER!.OLX
// beside USER.OLX (a run cut after its swap: the backup of the night before last); and with the
// backup set aside as $$USER!.OLX and no USER.OLX (a run stopped before its swap).
struct NightBoard {
  const char* what;
  Image files;
};

inline std::vector<NightBoard> nightBoards() {
  Image leftover = lastNight();
  leftover[kAsideBackupUserFileName] = "the user file of the night before last";
  Image aside = lastNight();
  aside[kAsideBackupUserFileName] = aside.at(kBackupUserFileName);
  aside.erase(kBackupUserFileName);
  return {{"last night's board", lastNight()},
          {"a leftover $$USER!.OLX beside USER.OLX", leftover},
          {"the backup set aside, no USER.OLX", aside}};
}

// The settings install's E writes over those of lastNight.
inline ConfigRecord newSettings() {
  ConfigRecord config = sample::sampleConfig();
  config.ratioKind = 'B';
  config.createBulletin = 0;
  return config;
}

// skorv over the current directory, the title on a display in memory, no pause; its exit code,
// and in `shown` what it sent to its console.
inline int runNightShowing(std::string& shown) {
  ScriptedDevice device;
  Console console = makeConsole(device.device());
  gfx::MemoryDisplay display;
  gfx::Graphics graphics = makeTitleGraphics(console);
  gfx::attachMemoryDisplay(graphics, display);
  const int exitCode = runSkorv(console, std::move(graphics));
  shown = device.streamed;
  return exitCode;
}
inline int runNight() {
  std::string shown;
  return runNightShowing(shown);
}

// install's E over the current directory; its exit code, and in `shown` what it sent to its
// console.
inline int runInstallEShowing(std::string& shown) {
  ScriptedDevice device;
  Console console = makeConsole(device.device());
  const int exitCode = writeSettings(console, newSettings()).exitCode;
  shown = device.streamed;
  return exitCode;
}
inline int runInstallE() {
  std::string shown;
  return runInstallEShowing(shown);
}

// The kinds of disk in memory the boards are tried on.
struct DiskKind {
  bool unnamedFiles = true;  // Linux has them; Windows and FAT do not
  bool anyOrder = false;     // a power cut keeps any subset of a directory's changes
};

// A disk in memory holding the files and links, synced: a directory named by an absolute path is
// a mount of its own, one named by a relative path lies on the board's mount.
inline dos::MemoryDisk diskWith(const Image& files, DiskKind kind) {
  dos::MemoryDisk disk;
  if (!kind.unnamedFiles) disk.withoutUnnamedFiles();
  if (kind.anyOrder) disk.changesInAnyOrder();
  for (const auto& [path, bytes] : files) {
    const size_t slash = path.find_last_of('/');
    if (path.front() == '/' && slash != 0) disk.mount(path.substr(0, slash));
  }
  for (const auto& [path, bytes] : files) {
    if (const auto target = dos::MemoryDisk::linkTarget(bytes)) {
      disk.putLink(path, *target);
    } else {
      disk.put(path, bytes);
    }
  }
  return disk;
}

// The text directory of the linked board, on a mount of its own.
inline constexpr char kTextDirectory[] = "/mnt/text";

// lastNight with each report and bulletin a symbolic link to the file of its name in the text
// directory.
inline Image lastNightLinked() {
  Image board = lastNight();
  for (const char* name :
       {kViolationReportName, kReinstatementReportName, kPlainBulletinName, kColourBulletinName}) {
    const std::string target = std::string(kTextDirectory) + "/" + name;
    board[target] = board.at(name);
    board[name] = dos::MemoryDisk::linkTo(target);
  }
  return board;
}

// The board's files on the system's disk (the scratch directory is the current one).
inline void putFiles(const Image& files) {
  for (const auto& [name, bytes] : files) {
    std::ofstream(name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
}

// Every file of the current directory with its bytes.
inline Image filesHere() {
  Image image;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::ifstream in(entry.path(), std::ios::binary);
    image[entry.path().filename().string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return image;
}

// The path of the file `name` means in the image: the name itself, or where the symbolic links
// there lead.
inline std::string endIn(const Image& image, const std::string& name) {
  std::string path = name;
  for (int links = 0; links < 40; ++links) {
    const auto found = image.find(path);
    if (found == image.end()) return path;
    const auto target = dos::MemoryDisk::linkTarget(found->second);
    if (!target) return path;
    path = dos::MemoryDisk::endOfLink(path, *target);
  }
  return path;
}

// What the file `name` means holds, a link followed.
inline std::optional<std::string> fileIn(const Image& image, const std::string& name) {
  const auto found = image.find(endIn(image, name));
  if (found == image.end()) return std::nullopt;
  return found->second;
}

// The path of `temporary` beside the file `name` means, where a replacement of it is made.
inline std::string besideEnd(const Image& image, const std::string& name,
                             const std::string& temporary) {
  const std::string end = endIn(image, name);
  const size_t slash = end.find_last_of('/');
  return slash == std::string::npos ? temporary : end.substr(0, slash + 1) + temporary;
}

// The state without the board's lock file: one left where its removal failed or was lost to a
// power cut names a run that is gone, which the next run finds stale (tests/e2e's stale lock).
inline Image withoutLockFile(Image state) {
  state.erase(dos::kLockFileName);
  return state;
}

// The output files of a night and the temporaries they are written as.
inline constexpr std::pair<const char*, const char*> kOutputs[] = {
    {kViolationReportName, kTemporaryViolationReportName},
    {kReinstatementReportName, kTemporaryReinstatementReportName},
    {kPlainBulletinName, kTemporaryPlainBulletinName},
    {kColourBulletinName, kTemporaryColourBulletinName},
};

// The settings as either program spells their name.
inline std::optional<std::string> settingsIn(const Image& image) {
  const auto settings = fileIn(image, kConfigFileName);
  return settings ? settings : fileIn(image, kSettingsFileName);
}

// The first file, in any directory, that the state does not hold as `before` did (made, lost or
// changed), other than those at the paths `mayChange`; empty when there is none.
inline std::string otherFileChanged(const Image& state, const Image& before,
                                    const std::set<std::string>& mayChange) {
  Image both = state;
  both.insert(before.begin(), before.end());
  for (const auto& entry : both) {
    const std::string& path = entry.first;
    if (mayChange.count(path) != 0) continue;
    const auto now = state.find(path);
    const auto was = before.find(path);
    if (now == state.end() || was == before.end() || now->second != was->second) {
      return path + " is not as it was, and no program of the board changes it";
    }
  }
  return {};
}

// What a night may change, on the board `before`: the user file, its backup, the backup set
// aside and the new user file's temporary, each
// report and bulletin where its links lead and its temporary beside it.
inline std::set<std::string> nightFiles(const Image& before) {
  std::set<std::string> files = {kUserFileName, kBackupUserFileName, kTemporaryUserFileName,
                                 kAsideBackupUserFileName};
  for (const auto& [name, temporary] : kOutputs) {
    files.insert({endIn(before, name), besideEnd(before, name, temporary)});
  }
  return files;
}

// What is wrong with a state found after a run that began from `before` and, run to its end,
// leaves `after`; empty when nothing is. `succeeded`: the run reported success.
using WrongIn = std::function<std::string(const Image& state, const Image& before,
                                          const Image& after, bool succeeded)>;

// What is wrong with `state`, found after a night that began from `before` and that, run to its
// end, leaves `after`; empty when nothing is. It holds when:
// - the settings, and every file in any directory that is not the night's, are as they were;
// - the user file is at one of the steps of the swap: USER.CTL the old file with last night's
//   backup as USER.OLX (a leftover $$USER!.OLX beside it as it was, or erased), or set aside as
//   $$USER!.OLX; then USER.OLX the old file with the new one as $$USER!.CTL (no USER.CTL) or as
//   USER.CTL, the backup set aside still there or, once the new file is in place, erased;
// - before the swap every report and bulletin is last night's; after it, each is the new one, or
//   last night's with its temporary the complete new one (the README's rename to finish);
// - a run that reported success (`succeeded`) is the whole new night.
inline std::string nightWrongIn(const Image& found, const Image& before, const Image& after,
                                bool succeeded) {
  const Image state = withoutLockFile(found);
  if (succeeded && state != after) return "the run reported success but the disk holds another";
  if (settingsIn(state) != settingsIn(before)) return "the settings changed";
  if (std::string other = otherFileChanged(state, before, nightFiles(before)); !other.empty()) {
    return other;
  }
  const auto users = fileIn(state, kUserFileName);
  const auto backup = fileIn(state, kBackupUserFileName);
  const auto aside = fileIn(state, kAsideBackupUserFileName);
  const auto oldUsers = fileIn(before, kUserFileName);
  const auto oldBackup = fileIn(before, kBackupUserFileName);
  const auto oldAside = fileIn(before, kAsideBackupUserFileName);
  // The backup the swap sets aside: last night's USER.OLX, else one a stopped run left aside.
  const auto previous = oldBackup ? oldBackup : oldAside;
  bool swapped = false;
  if (users == oldUsers) {
    const bool asBefore = backup == oldBackup && (aside == oldAside || (oldBackup && !aside));
    const bool setAside = oldBackup && !backup && aside == oldBackup;
    if (!asBefore && !setAside) {
      return "USER.CTL is the old user file, but USER.OLX is neither last night's nor set aside";
    }
  } else if (backup == oldUsers &&
             (users == fileIn(after, kUserFileName) ||
              (!users && fileIn(state, kTemporaryUserFileName) == fileIn(after, kUserFileName))) &&
             (aside == previous || (users && !aside))) {
    swapped = true;
  } else {
    return "USER.CTL is neither the old user file nor the new one with USER.OLX the old";
  }
  for (const auto& [name, temporary] : kOutputs) {
    const auto now = fileIn(state, name);
    if (!swapped && now != fileIn(before, name)) {
      return std::string(name) + " is not last night's, and the user file was not swapped";
    }
    if (swapped && now != fileIn(after, name) &&
        (now != fileIn(before, name) ||
         fileIn(state, besideEnd(before, name, temporary)) != fileIn(after, name))) {
      return std::string(name) + " is neither the new one nor last night's beside a whole new one";
    }
  }
  return {};
}

// The same for install's E: SKORV.cfg is the old settings or the new ones, and the new ones once
// E reported success; every other file, in any directory, is as it was.
inline std::string settingsWrongIn(const Image& found, const Image& before, const Image& after,
                                   bool succeeded) {
  const Image state = withoutLockFile(found);
  const auto now = settingsIn(state);
  if (succeeded && now != settingsIn(after)) {
    return "E reported success but the disk holds other settings";
  }
  if (now != settingsIn(before) && now != settingsIn(after)) {
    return "SKORV.cfg is neither the old settings nor the new ones";
  }
  return otherFileChanged(state, before, {kConfigFileName, kSettingsFileName, kSettingsTempName});
}

// What a run left of its own after a stop that let it clean up (neither a kill nor a power cut),
// a run that began from `before` and, run to its end, leaves `after`; empty when nothing is. Every
// file, in any directory, that neither holds is a temporary left, except what the README has the
// operator finish: last night's backup set aside as $$USER!.OLX (before the first rename with no
// USER.OLX, or after it); between the renames of the swap, no USER.CTL and $$USER!.CTL the
// complete new user file; from then on (the swap finished or to be finished by hand) the complete
// new report or bulletin beside last night's.
inline std::string leftoverIn(const Image& found, const Image& before, const Image& after) {
  const Image state = withoutLockFile(found);
  const auto newUsers = fileIn(after, kUserFileName);
  const bool between =
      !fileIn(state, kUserFileName) && fileIn(state, kTemporaryUserFileName) == newUsers;
  const bool swapped = newUsers != fileIn(before, kUserFileName) &&
                       (fileIn(state, kUserFileName) == newUsers || between);
  std::set<std::string> finishing;
  if (between) finishing.insert(kTemporaryUserFileName);
  // Last night's backup set aside: the README's rows with no USER.OLX before the first rename,
  // and with any after it.
  const auto previous = before.count(kBackupUserFileName) != 0
                            ? fileIn(before, kBackupUserFileName)
                            : fileIn(before, kAsideBackupUserFileName);
  if (previous && fileIn(state, kAsideBackupUserFileName) == previous &&
      (!fileIn(state, kBackupUserFileName) ||
       fileIn(state, kUserFileName) != fileIn(before, kUserFileName))) {
    finishing.insert(kAsideBackupUserFileName);
  }
  for (const auto& [name, temporary] : kOutputs) {
    const std::string path = besideEnd(before, name, temporary);
    if (swapped && fileIn(state, path) == fileIn(after, name)) finishing.insert(path);
  }
  for (const auto& [path, bytes] : state) {
    if (before.count(path) == 0 && after.count(path) == 0 && finishing.count(path) == 0) {
      return path + " is left after the stop";
    }
  }
  return {};
}

}  // namespace skorv::board_states
