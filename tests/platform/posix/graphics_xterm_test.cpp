// Detection on a real terminal: xterm emulating a VT340 under a virtual X server takes sixels.
// Skipped when xterm or Xvfb is not installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

bool installed(const char* path) {
  return access(path, X_OK) == 0;
}

std::string contentsOf(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A virtual X server on its own display number for the length of a test.
struct VirtualServer {
  int display = 90 + static_cast<int>(getpid() % 100);
  pid_t pid = -1;

  bool start() {
    const std::string pidFile = "xvfb_" + std::to_string(display) + ".pid";
    const std::string command =
        "Xvfb :" + std::to_string(display) +
        " -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 & echo $! > " + pidFile;
    if (std::system(command.c_str()) != 0) return false;
    pid = static_cast<pid_t>(std::atoi(contentsOf(pidFile).c_str()));
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
    struct stat st {};
    for (int tries = 0; tries < 100 && stat(socket.c_str(), &st) != 0; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return stat(socket.c_str(), &st) == 0;
  }

  ~VirtualServer() {
    if (pid > 0) kill(pid, SIGTERM);
  }
};

TEST(GraphicsOnXterm, AVt340TerminalIsShownSixels) {
  if (!installed("/usr/bin/xterm") || !installed("/usr/bin/Xvfb")) {
    GTEST_SKIP() << "xterm and Xvfb are not installed";
  }
  VirtualServer server;
  ASSERT_TRUE(server.start());
  const std::string result = "xterm_detected.txt";
  std::remove(result.c_str());
  const std::string command = "DISPLAY=:" + std::to_string(server.display) +
                              " timeout 30 xterm -ti vt340 -e " GRAPHICS_DETECT_PROBE " " + result;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_EQ(contentsOf(result), "sixel");
}

}  // namespace
