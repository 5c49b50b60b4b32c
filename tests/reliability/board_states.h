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

// A disk in memory holding the files, synced; one like Windows' and FAT without unnamed files
// unless `unnamedFiles`.
inline dos::MemoryDisk diskWith(const Image& files, bool unnamedFiles) {
  dos::MemoryDisk disk;
  if (!unnamedFiles) disk.withoutUnnamedFiles();
  for (const auto& [name, bytes] : files) disk.put(name, bytes);
  return disk;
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

inline std::optional<std::string> fileIn(const Image& image, const std::string& name) {
  const auto found = image.find(name);
  if (found == image.end()) return std::nullopt;
  return found->second;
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

// What is wrong with a state found after a run that began from `before` and, run to its end,
// leaves `after`; empty when nothing is. `succeeded`: the run reported success.
using WrongIn = std::function<std::string(const Image& state, const Image& before,
                                          const Image& after, bool succeeded)>;

// What is wrong with `state`, found after a night that began from `before` and that, run to its
// end, leaves `after`; empty when nothing is. It holds when:
// - the settings are as they were;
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
  if (fileIn(state, kConfigFileName) != fileIn(before, kConfigFileName)) {
    return "the settings changed";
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
        (now != fileIn(before, name) || fileIn(state, temporary) != fileIn(after, name))) {
      return std::string(name) + " is neither the new one nor last night's beside a whole new one";
    }
  }
  return {};
}

// The same for install's E: SKORV.cfg is the old settings or the new ones, and the new ones once
// E reported success.
inline std::string settingsWrongIn(const Image& state, const Image& before, const Image& after,
                                   bool succeeded) {
  const auto now = fileIn(state, kConfigFileName);
  if (succeeded && now != fileIn(after, kConfigFileName)) {
    return "E reported success but the disk holds other settings";
  }
  if (now != fileIn(before, kConfigFileName) && now != fileIn(after, kConfigFileName)) {
    return "SKORV.cfg is neither the old settings nor the new ones";
  }
  if (fileIn(state, kUserFileName) != fileIn(before, kUserFileName)) return "USER.CTL changed";
  return {};
}

}  // namespace skorv::board_states
