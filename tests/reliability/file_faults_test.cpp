// Every primitive of a rewriting night and of install's E failed in turn, with every DOS error a
// back end gives, on a disk in memory and on this system's own file system: the board's files
// are left whole (the user file, the settings, the outputs last night's or the new night's), a
// run that reports success has done the whole night, and one that stops leaves no temporary of
// its own but those the README has the operator put in place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dos/dos_file.h"
#include "tests/reliability/board_states.h"
#include "tests/support/disks/faulty_file_system.h"
#include "tests/support/disks/memory_disk.h"
#include "tests/support/scratch_directory.h"

namespace skorv::board_states {
namespace {

using test_support::ScratchDirectory;

constexpr dos::Error kErrors[] = {dos::kFileNotFound,  dos::kPathNotFound, dos::kTooManyOpenFiles,
                                  dos::kAccessDenied,  dos::kDiskFull,     dos::kFileNotOpen,
                                  dos::kDriveNotReady, dos::kSeekError,    dos::kDeviceError};

// One run of `program` on a fresh copy of `before`, its primitives failing at `call` with `error`
// (none for 0): what it gave and left.
struct Run {
  int exitCode = -1;
  std::vector<std::string> primitives;  // asked for, by name
  Image left;
};

// The run through `under`, what it left read by `left`.
Run runThrough(dos::FileSystem& under, const std::function<int()>& program, size_t call,
               dos::Error error, const std::function<Image()>& left) {
  dos::FaultyFileSystem faulty(under);
  faulty.failAt(call, error);
  Run run;
  {
    dos::UseFileSystem use(faulty);
    run.exitCode = program();
  }
  run.primitives = faulty.names();
  run.left = left();
  return run;
}

Run runOnSystem(const Image& before, const std::function<int()>& program, size_t call,
                dos::Error error) {
  ScratchDirectory board;
  putFiles(before);
  return runThrough(dos::systemFileSystem(), program, call, error, filesHere);
}

template <bool kUnnamedFiles>
Run runInMemory(const Image& before, const std::function<int()>& program, size_t call,
                dos::Error error) {
  dos::MemoryDisk disk = diskWith(before, {.unnamedFiles = kUnnamedFiles, .anyOrder = false});
  return runThrough(disk, program, call, error, [&] { return disk.now(); });
}

using RunOn = Run (*)(const Image&, const std::function<int()>&, size_t, dos::Error);

// Runs `program` on `before` once to its end, then again with each of its primitives failing in
// turn, and checks what each run leaves: the board's files, and no temporary of its own beyond
// what the README has the operator finish. Every error is tried at every primitive with
// `everyError`; otherwise one at each, in turn. The number of runs with a failure.
size_t failEveryPrimitive(RunOn runOn, bool everyError, const Image& before,
                          const std::function<int()>& program, const WrongIn& wrongIn) {
  const Run whole = runOn(before, program, 0, dos::kOk);
  EXPECT_EQ(whole.exitCode, 0) << "the run without a failure";
  const size_t primitives = whole.primitives.size();
  size_t runs = 0;
  for (size_t call = 1; call <= primitives; ++call) {
    for (size_t e = 0; e < std::size(kErrors); ++e) {
      if (!everyError && e != call % std::size(kErrors)) continue;
      const Run run = runOn(before, program, call, kErrors[e]);
      ++runs;
      EXPECT_EQ(wrongIn(run.left, before, whole.left, run.exitCode == 0), "")
          << run.primitives.at(call - 1) << " (primitive " << call << " of " << primitives
          << ") failed with " << kErrors[e] << ", exit code " << run.exitCode;
      EXPECT_EQ(leftoverIn(run.left, before, whole.left), "")
          << run.primitives.at(call - 1) << " (primitive " << call << " of " << primitives
          << ") failed with " << kErrors[e] << ", exit code " << run.exitCode;
    }
  }
  return runs;
}

// On disks in memory with and without unnamed files every error at every primitive; on this
// system's own file system (`onSystem`: a board that needs no other mount), one error at each
// primitive, the errors in turn.
void failEverywhere(const Image& before, const std::function<int()>& program,
                    const WrongIn& wrongIn, bool onSystem = true) {
  const size_t inMemory = failEveryPrimitive(runInMemory<true>, true, before, program, wrongIn) +
                          failEveryPrimitive(runInMemory<false>, true, before, program, wrongIn);
  const size_t system =
      onSystem ? failEveryPrimitive(runOnSystem, false, before, program, wrongIn) : 0;
  std::cout << "failed runs: " << inMemory << " in memory, " << system
            << " on this system's files\n";
  EXPECT_GT(inMemory, 0u);
}

TEST(FileFaults, AtEveryPrimitiveOfARewritingNightNothingIsLost) {
  for (const NightBoard& board : nightBoards()) {
    SCOPED_TRACE(board.what);
    failEverywhere(board.files, runNight, nightWrongIn);
  }
}

TEST(FileFaults, AtEveryPrimitiveOfANightWithItsOutputsElsewhereNothingIsLost) {
  failEverywhere(lastNightLinked(), runNight, nightWrongIn, false);
}

TEST(FileFaults, AtEveryPrimitiveOfInstallsENothingIsLost) {
  for (const bool firstTime : {false, true}) {
    SCOPED_TRACE(firstTime ? "no settings yet" : "replacing the settings");
    Image before = lastNight();
    if (firstTime) before.erase(kConfigFileName);
    failEverywhere(before, runInstallE, settingsWrongIn);
  }
}

}  // namespace
}  // namespace skorv::board_states
