// A board node that opens USER.CTL while the run holds it alone for the swap: the node's open
// waits until the renames are done, and the run goes on to its end, not ended by the signal a
// lease's holder is sent.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/reliability/board_states.h"
#include "tests/support/disks/faulty_file_system.h"
#include "tests/support/scratch_directory.h"

namespace skorv::board_states {
namespace {

// True once the kernel lists a lease of this process as breaking: another open waits on it.
bool leaseBreaking() {
  std::ifstream locks("/proc/locks");
  const std::string pid = " " + std::to_string(getpid()) + " ";
  for (std::string line; std::getline(locks, line);) {
    if (line.find("LEASE") != std::string::npos && line.find("BREAKING") != std::string::npos &&
        line.find(pid) != std::string::npos) {
      return true;
    }
  }
  return false;
}

void putLastNight() {
  for (const auto& [name, bytes] : lastNight()) {
    std::ofstream(name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
}

TEST(NodeOpensUserFile, DuringTheSwapItWaitsAndTheRunCompletes) {
  // The night's first rename by a handle is the swap's, USER.CTL held alone.
  size_t firstRename = 0;
  {
    test_support::ScratchDirectory directory;
    putLastNight();
    dos::FaultyFileSystem counting(dos::systemFileSystem());
    dos::UseFileSystem use(counting);
    ASSERT_EQ(runNight(), 0);
    const auto& names = counting.names();
    const auto rename = std::find(names.begin(), names.end(), "renameOpen");
    ASSERT_NE(rename, names.end());
    firstRename = static_cast<size_t>(rename - names.begin()) + 1;
  }
  test_support::ScratchDirectory directory;
  putLastNight();
  dos::FaultyFileSystem actor(dos::systemFileSystem());
  pid_t node = -1;
  bool sawTheNodeWait = false;
  actor.actAt(firstRename, [&] {
    // Another program, which holds none of this one's files (a fork would hold them all).
    char program[] = "/bin/sh";
    char flag[] = "-c";
    char script[] = "exec 3<USER.CTL";
    char* const arguments[] = {program, flag, script, nullptr};
    if (posix_spawn(&node, program, nullptr, nullptr, arguments, environ) != 0) node = -1;
    // The run goes on only once the node waits on its lease.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!leaseBreaking() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sawTheNodeWait = leaseBreaking();
  });
  int exitCode = -1;
  {
    dos::UseFileSystem use(actor);
    exitCode = runNight();
  }
  ASSERT_GT(node, 0);
  int status = 0;
  ASSERT_EQ(waitpid(node, &status, 0), node);
  EXPECT_TRUE(sawTheNodeWait);
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the node's open failed";
  std::ifstream backup(kBackupUserFileName, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(backup), {}), lastNight().at(kUserFileName));
}

}  // namespace
}  // namespace skorv::board_states
