// The power cut at every primitive of a rewriting night (its outputs beside USER.CTL, or on
// another mount) and of install's E, on disks held in memory with and without unnamed files,
// their directory changes kept in order or in any order: every state the disk may come back with,
// by the model of memory_disk.h, keeps the user file and the settings whole, the outputs last
// night's or the new night's and every other file as it was; a success is on the disk whichever
// state it comes back in.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>

#include "tests/reliability/board_states.h"
#include "tests/support/disks/memory_disk.h"

namespace skorv::board_states {
namespace {

using dos::MemoryDisk;

struct Walked {
  size_t points = 0;  // power cuts tried
  size_t states = 0;  // states checked over all of them
};

// Runs `program` once to its end, then again with the power cut after each of its primitives in
// turn, and checks every state the disk may hold after each cut.
Walked cutAtEveryPrimitive(const Image& before, DiskKind kind, const std::function<int()>& program,
                           const WrongIn& wrongIn) {
  Walked walked;
  MemoryDisk whole = diskWith(before, kind);
  int exitCode = -1;
  {
    dos::UseFileSystem use(whole);
    exitCode = program();
  }
  EXPECT_EQ(exitCode, 0) << "the run without a power cut";
  const Image after = whole.now();
  for (size_t cut = 1; cut <= whole.primitives(); ++cut) {
    MemoryDisk disk = diskWith(before, kind);
    disk.cutPowerAfter(cut);
    {
      dos::UseFileSystem use(disk);
      exitCode = program();
    }
    ++walked.points;
    for (const Image& state : disk.statesAfterPowerCut()) {
      ++walked.states;
      const std::string wrong = wrongIn(state, before, after, exitCode == 0);
      EXPECT_EQ(wrong, "") << "power cut after primitive " << cut << " of " << whole.primitives()
                           << ", exit code " << exitCode;
    }
  }
  return walked;
}

// On disks with unnamed files, as Linux has them, the new user file is written without a name;
// on those without, as Windows and FAT, under its temporary name; each with its directory changes
// kept in order, as journaling file systems keep them, and in any order, as POSIX and FAT allow.
void cutOnEveryDisk(const Image& before, const std::function<int()>& program,
                    const WrongIn& wrongIn) {
  for (const bool anyOrder : {false, true}) {
    for (const bool unnamedFiles : {true, false}) {
      const std::string disk =
          std::string(unnamedFiles ? "with unnamed files" : "without unnamed files") +
          (anyOrder ? ", directory changes kept in any order" : "");
      SCOPED_TRACE(disk);
      const Walked walked = cutAtEveryPrimitive(
          before, {.unnamedFiles = unnamedFiles, .anyOrder = anyOrder}, program, wrongIn);
      std::cout << disk << ": " << walked.points << " power cuts, " << walked.states << " states\n";
      EXPECT_GT(walked.points, 0u);
    }
  }
}

TEST(PowerCut, AtEveryPrimitiveOfARewritingNightNothingIsLost) {
  for (const NightBoard& board : nightBoards()) {
    SCOPED_TRACE(board.what);
    cutOnEveryDisk(board.files, runNight, nightWrongIn);
  }
}

// The reports and bulletins links into a directory on a mount of its own: each directory of the
// night is synced where its changes are to last.
TEST(PowerCut, AtEveryPrimitiveOfANightWithItsOutputsElsewhereNothingIsLost) {
  cutOnEveryDisk(lastNightLinked(), runNight, nightWrongIn);
}

TEST(PowerCut, AtEveryPrimitiveOfInstallsENothingIsLost) {
  for (const bool firstTime : {false, true}) {
    SCOPED_TRACE(firstTime ? "no settings yet" : "replacing the settings");
    Image before = lastNight();
    if (firstTime) before.erase(kConfigFileName);
    cutOnEveryDisk(before, runInstallE, settingsWrongIn);
  }
}

}  // namespace
}  // namespace skorv::board_states
