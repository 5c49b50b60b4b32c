// The console device on a real pseudo-terminal, in a child process whose controlling terminal it
// is, and without any terminal.
#include "platform/terminal/terminal.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "tests/platform/posix/device_test_child.h"
#include "virtual_terminal.h"

namespace skorv {
namespace {

void check(int reportFd, bool ok, std::string_view what) {
  if (!ok) report(reportFd, "FAILED: " + std::string(what) + "\n");
}

bool sameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

// The failures the child reported, or "" (its report is only read after it ended).
std::string failures(const Child& child) {
  std::string text;
  size_t start = 0;
  while ((start = child.reportText.find("FAILED", start)) != std::string::npos) {
    const size_t end = child.reportText.find('\n', start);
    text += child.reportText.substr(start, end - start) + "; ";
    start = end;
  }
  return text;
}

TEST(TerminalDevice, RawModeWhileOpenAndTheSavedModeAfterClose) {
  Child child = startOnTerminal([](int out) {
    termios before{}, during{}, after{};
    const int tty = STDIN_FILENO;
    tcgetattr(tty, &before);
    ConsoleDevice device = openConsoleDevice();
    check(out, terminalOf(device) != nullptr, "a terminal device");
    tcgetattr(tty, &during);
    check(out, !(during.c_lflag & ICANON), "ICANON off");
    check(out, !(during.c_lflag & ECHO), "ECHO off");
    check(out, !(during.c_lflag & IEXTEN), "IEXTEN off");
    check(out, during.c_lflag & ISIG, "ISIG on");
    check(out, !(during.c_iflag & IXON), "IXON off");
    check(out, !(during.c_iflag & ICRNL), "ICRNL off");
    check(out, during.c_cc[VMIN] == 1 && during.c_cc[VTIME] == 0, "one byte a read");
    closeConsoleDevice(device);
    tcgetattr(tty, &after);
    check(out, sameMode(before, after), "the saved mode restored");
    return 0;
  });
  const int status = awaitExit(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(failures(child), "");
}

// A child that opens the device, says "ready", reads `count` keys and reports them as numbers.
int readKeysAndReport(int out, int count) {
  ConsoleDevice device = openConsoleDevice();
  report(out, "ready\n");
  std::string keys;
  for (int i = 0; i < count; ++i) keys += std::to_string(device.readKey(device.context)) + " ";
  report(out, "keys " + keys + "\n");
  closeConsoleDevice(device);
  return 0;
}

TEST(TerminalDevice, KeysTypedAtTheTerminalArriveAsDosKeys) {
  Child child = startOnTerminal([](int out) { return readKeysAndReport(out, 10); });
  ASSERT_TRUE(awaitReport(child, "ready"));
  const std::string typed = "\x1bOP\x1b[19;5~\xc3\xa9\r\x13";
  ASSERT_EQ(write(child.master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  usleep(5000);
  ASSERT_EQ(write(child.master, "\x1b", 1), 1);  // an Esc with nothing after it: the Esc key
  usleep(200'000);
  ASSERT_EQ(write(child.master, "\x7fq", 2), 2);
  const int status = awaitExit(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(child.reportText.find("keys 0 59 0 101 130 13 19 27 8 113 "), std::string::npos)
      << child.reportText;
}

TEST(TerminalDevice, PresentShowsTheModelAndCloseLeavesTheCursorBelowIt) {
  Child child = startOnTerminal([](int) {
    ConsoleDevice device = openConsoleDevice();
    Screen screen;
    const std::string_view text = "SKORV NOW COMPLETE";
    for (size_t i = 0; i < text.size(); ++i) {
      setCell(screen, static_cast<int>(i), 2, Cell{static_cast<uint8_t>(text[i]), 0x8F});
    }
    setCell(screen, 0, 3, Cell{0xC9, 0x1E});
    screen.cursorX = 0;
    screen.cursorY = 4;
    device.present(device.context, screen, true);
    closeConsoleDevice(device);
    return 0;
  });
  const int status = awaitExit(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  VirtualTerminal terminal(80, 25);
  terminal.feed(child.output);
  EXPECT_EQ(terminal.cell(0, 2), expectedCell(Cell{'S', 0x8F}));
  EXPECT_EQ(terminal.cell(17, 2), expectedCell(Cell{'E', 0x8F}));
  EXPECT_EQ(terminal.cell(0, 3), expectedCell(Cell{0xC9, 0x1E}));
  EXPECT_EQ(terminal.cell(1, 3), expectedCell(Cell{' ', 7}));
  EXPECT_EQ(terminal.cursorRow(), 4);
  EXPECT_EQ(terminal.cursorColumn(), 0);
  EXPECT_EQ(child.output.find("\x1b[?1049h"), std::string::npos) << "no alternate screen";
  const std::string_view leaving = "\x1b[0m\x1b[?25h\x1b[5;1H";
  EXPECT_TRUE(child.output.ends_with(leaving)) << "attributes reset, cursor below the text";
}

TEST(TerminalDevice, FramesComeAtMostAboutSixtyASecond) {
  Child child = startOnTerminal([](int out) {
    ConsoleDevice device = openConsoleDevice();
    Screen screen;
    screen.cursorX = 1;
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (int i = 0; i < 200'000; ++i) {
      setCell(screen, 0, 0, Cell{static_cast<uint8_t>('A' + i % 2), screen.at(0, 0).attr});
      device.present(device.context, screen, false);
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    const int64_t elapsedMs =
        (end.tv_sec - start.tv_sec) * 1000 + (end.tv_nsec - start.tv_nsec) / 1'000'000;
    report(out, "elapsed " + std::to_string(elapsedMs) + "\n");
    closeConsoleDevice(device);
    return 0;
  });
  const int status = awaitExit(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const long elapsedMs = std::stol(child.reportText.substr(child.reportText.find(' ') + 1));
  size_t frames = 0;
  for (size_t at = 0; (at = child.output.find("\x1b[1;1H", at)) != std::string::npos; ++at) {
    ++frames;
  }
  // The coarse clock ticks every few milliseconds: allow frames 12 ms apart, and the first.
  EXPECT_LE(frames, static_cast<size_t>(elapsedMs / 12 + 2)) << elapsedMs << " ms";
}

TEST(TerminalDevice, CtrlCEndsAWaitForAKey) {
  Child child = startOnTerminal([](int out) {
    ConsoleDevice device = openConsoleDevice();
    report(out, "ready\n");
    check(out, device.readKey(device.context) == -1, "the wait ends with no key");
    check(out, device.takeBreak(device.context), "the break is reported");
    check(out, !device.takeBreak(device.context), "once");
    closeConsoleDevice(device);
    return 0;
  });
  ASSERT_TRUE(awaitReport(child, "ready"));
  ASSERT_EQ(write(child.master, "\x03", 1), 1);  // the terminal turns Ctrl-C into SIGINT
  const int status = awaitExit(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(failures(child), "");
}

// A Ctrl-C makes the terminal discard the input not yet read. Typed after a wait has seen input
// arrive and before the read that follows, it leaves that read nothing: the read must not wait
// for more (the SIGINT, blocked outside the wait, could not end it), the Ctrl-C must end the wait.
TEST(TerminalDevice, CtrlCDiscardingInputAWaitSawEndsTheWaitForAKey) {
  Child child = startOnTerminal([](int out) {
    stopForTracing();
    ConsoleDevice device = openConsoleDevice();
    check(out, device.readKey(device.context) == -1, "the wait ends with no key");
    check(out, device.takeBreak(device.context), "the break is reported");
    closeConsoleDevice(device);
    return 0;
  });
  std::string why;
  ASSERT_TRUE(typeCtrlCBetweenWaitAndRead(child, "x", why)) << why;
  const int status = awaitExit(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "status " << status << " (9: killed, still waiting)";
  EXPECT_EQ(failures(child), "");
}

// The same for a query whose reply the Ctrl-C discards: the query ends at its timeout, and the
// break stays for the console to act on.
TEST(TerminalDevice, CtrlCDiscardingAReplyAWaitSawEndsTheQueryAtItsTimeout) {
  Child child = startOnTerminal([](int out) {
    stopForTracing();
    ConsoleDevice device = openConsoleDevice();
    std::string reply;
    const bool answered = queryTerminal(
        *terminalOf(device), "\x1b[c", reply,
        [](std::string_view r) { return r.size() > 2 && r.back() == 'c'; }, 300);
    check(out, !answered, "no reply");
    check(out, device.takeBreak(device.context), "the break is reported");
    closeConsoleDevice(device);
    return 0;
  });
  std::string why;
  ASSERT_TRUE(typeCtrlCBetweenWaitAndRead(child, "\x1b[?62;22c", why)) << why;
  const int status = awaitExit(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "status " << status << " (9: killed, still waiting)";
  EXPECT_EQ(failures(child), "");
}

TEST(TerminalDevice, SigtermRestoresTheTerminalAndEnds) {
  Child child = startOnTerminal([](int out) { return readKeysAndReport(out, 1); });
  ASSERT_TRUE(awaitReport(child, "ready"));
  const int master = dup(child.master);  // kept open: the terminal outlives the child
  kill(child.pid, SIGTERM);
  const int status = awaitExit(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
  termios mode{};
  ASSERT_EQ(tcgetattr(master, &mode), 0);  // the master side reads the terminal's mode
  EXPECT_TRUE((mode.c_lflag & ICANON) && (mode.c_lflag & ECHO)) << "the saved mode is back";
  close(master);
  EXPECT_NE(child.output.find("\x1b[0m\x1b[?25h"), std::string::npos);
}

TEST(TerminalDevice, AResizeDuringAWaitRepaintsWhole) {
  Child child = startOnTerminal([](int out) {
    ConsoleDevice device = openConsoleDevice();
    Screen screen;
    setCell(screen, 0, 0, Cell{'R', 0x1F});
    device.present(device.context, screen, true);
    report(out, "ready\n");
    device.readKey(device.context);
    closeConsoleDevice(device);
    return 0;
  });
  ASSERT_TRUE(awaitReport(child, "ready"));
  const size_t beforeResize = child.output.size();
  winsize smaller{10, 40, 0, 0};
  ioctl(child.master, TIOCSWINSZ, &smaller);
  // The repaint comes before the key that ends the child is sent.
  ASSERT_TRUE(awaitOutput(child, "\x1b[H\x1b[2J", beforeResize));
  ASSERT_EQ(write(child.master, "q", 1), 1);
  const int status = awaitExit(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string afterResize = child.output.substr(beforeResize);
  EXPECT_NE(afterResize.find("\x1b[H\x1b[2J"), std::string::npos) << "a whole repaint";
  VirtualTerminal terminal(40, 10);
  terminal.feed(afterResize);
  EXPECT_EQ(terminal.cell(0, 0), expectedCell(Cell{'R', 0x1F}));
}

// Ctrl-\ and Ctrl-Z are keys, as on DOS: the terminal turns neither into a signal.
TEST(TerminalDevice, CtrlBackslashAndCtrlZArriveAsKeys) {
  Child child = startOnTerminal([](int out) { return readKeysAndReport(out, 2); });
  ASSERT_TRUE(awaitReport(child, "ready"));
  ASSERT_EQ(write(child.master, "\x1c\x1a", 2), 2);
  const int status = awaitExit(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(child.reportText.find("keys 28 26"), std::string::npos) << child.reportText;
}

// A SIGTSTP sent from outside stops the program with the terminal in its saved mode; on resume
// raw mode is back and the screen repainted. The program runs as a job in its own process group
// below the session leader, as under a shell (a stop signal is discarded in a group without such
// a parent).
TEST(TerminalDevice, AStopFromOutsideRestoresTheModeAndResumingSetsItAgain) {
  Child child = startOnTerminal([](int out) {
    int presented[2];
    check(out, pipe(presented) == 0, "a pipe");
    const pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      signal(SIGTTOU, SIG_IGN);
      tcsetpgrp(STDIN_FILENO, getpid());
      signal(SIGTTOU, SIG_DFL);
      ConsoleDevice device = openConsoleDevice();
      Screen screen;
      setCell(screen, 0, 0, Cell{'J', 0x2F});
      device.present(device.context, screen, true);
      check(out, write(presented[1], "p", 1) == 1, "presented");
      const int key = device.readKey(device.context);
      report(out, "key " + std::to_string(key) + "\n");
      closeConsoleDevice(device);
      _exit(0);
    }
    char byte = 0;
    check(out, read(presented[0], &byte, 1) == 1, "the job presented its screen");
    kill(job, SIGTSTP);
    int status = 0;
    waitpid(job, &status, WUNTRACED);
    check(out, WIFSTOPPED(status), "the job stopped");
    termios mode{};
    tcgetattr(STDIN_FILENO, &mode);
    check(out, mode.c_lflag & ICANON, "the saved mode while stopped");
    report(out, "ready\n");
    kill(job, SIGCONT);
    // The resumed job sets raw mode again; a busy machine may take a while to run it.
    for (int waited = 0; waited < 500; ++waited) {
      tcgetattr(STDIN_FILENO, &mode);
      if (!(mode.c_lflag & ICANON)) break;
      usleep(10'000);
    }
    check(out, !(mode.c_lflag & ICANON), "raw mode after resuming");
    report(out, "resumed\n");
    waitpid(job, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
  });
  ASSERT_TRUE(awaitReport(child, "resumed"));
  ASSERT_EQ(write(child.master, "q", 1), 1);
  const int status = awaitExit(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(failures(child), "");
  EXPECT_NE(child.reportText.find("key 113"), std::string::npos) << child.reportText;
  // What the terminal got after the stop's reset (the first of its kind; the end of the program
  // sends another): the repaint on resume, then the end.
  const std::string_view reset = "\x1b[0m\x1b[?25h";
  const size_t stopped = child.output.find(reset);
  ASSERT_NE(stopped, std::string::npos) << "no reset at the stop";
  VirtualTerminal terminal(80, 25);
  terminal.feed(child.output.substr(stopped + reset.size()));
  EXPECT_EQ(terminal.cell(0, 0), expectedCell(Cell{'J', 0x2F})) << "repainted on resume";
}

// A stop the kernel discards (the program's process group has no parent to resume it) leaves the
// program running in raw mode, its screen repainted, its keys still read.
TEST(TerminalDevice, ADiscardedStopKeepsRawMode) {
  Child child = startOnTerminal([](int out) {
    ConsoleDevice device = openConsoleDevice();
    Screen screen;
    setCell(screen, 0, 0, Cell{'D', 0x1E});
    device.present(device.context, screen, true);
    report(out, "ready\n");
    const int key = device.readKey(device.context);
    termios mode{};
    tcgetattr(STDIN_FILENO, &mode);
    check(out, !(mode.c_lflag & (ICANON | ECHO)), "raw mode after the discarded stop");
    report(out, "key " + std::to_string(key) + "\n");
    closeConsoleDevice(device);
    return 0;
  });
  ASSERT_TRUE(awaitReport(child, "ready"));
  kill(child.pid, SIGTSTP);
  // The stop's reset, then the repaint that follows it once the handler has set raw mode again.
  const std::string_view reset = "\x1b[0m\x1b[?25h";
  ASSERT_TRUE(awaitOutput(child, reset));
  const size_t stopped = child.output.find(reset) + reset.size();
  ASSERT_TRUE(awaitOutput(child, "\x1b[H\x1b[2J", stopped));
  ASSERT_EQ(write(child.master, "q", 1), 1);
  const int status = awaitExit(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(failures(child), "");
  EXPECT_NE(child.reportText.find("key 113"), std::string::npos) << child.reportText;
  VirtualTerminal terminal(80, 25);
  terminal.feed(child.output.substr(stopped));
  EXPECT_EQ(terminal.cell(0, 0), expectedCell(Cell{'D', 0x1E})) << "repainted after the stop";
}

TEST(TerminalDevice, AQueryTakesItsReplyAndLeavesTypedKeysQueued) {
  Child child = startOnTerminal([](int out) {
    ConsoleDevice device = openConsoleDevice();
    Terminal* terminal = terminalOf(device);
    std::string reply;
    const bool answered = queryTerminal(
        *terminal, "\x1b[c", reply,
        [](std::string_view r) { return r.size() > 2 && r.back() == 'c'; }, 2000);
    check(out, answered, "answered");
    check(out, reply == "\x1b[?62;22c", "the reply alone");
    const int first = device.readKey(device.context);
    const int second = device.readKey(device.context);
    report(out, "keys " + std::to_string(first) + " " + std::to_string(second) + "\n");
    closeConsoleDevice(device);
    return 0;
  });
  // Answer the query with a key typed before the reply and one after it.
  ASSERT_TRUE(awaitOutput(child, "\x1b[c"));
  const std::string answer = "x\x1b[?62;22cy";
  ASSERT_EQ(write(child.master, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
  const int status = awaitExit(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(failures(child), "");
  EXPECT_NE(child.reportText.find("keys 120 121"), std::string::npos) << child.reportText;
}

TEST(PlainDevice, WithoutATerminalTextGoesToStandardOutputAndKeysComeFromStandardInput) {
  Child child = startWithoutTerminal(
      [](int out) {
        ConsoleDevice device = openConsoleDevice();
        check(out, terminalOf(device) == nullptr, "the plain device");
        device.stream(device.context, "WORKING\x82\r\n\x01\a\x10");
        Screen screen;
        device.present(device.context, screen, true);
        std::string keys;
        for (int i = 0; i < 3; ++i) keys += std::to_string(device.readKey(device.context)) + " ";
        report(out, "keys " + keys + "\n");
        closeConsoleDevice(device);
        return 0;
      },
      "a\x1b");
  const int status = awaitExit(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(failures(child), "");
  EXPECT_EQ(child.output, "WORKING\xc3\xa9\n\xe2\x98\xba\xe2\x96\xba");
  EXPECT_NE(child.reportText.find("keys 97 27 -1 "), std::string::npos) << child.reportText;
}

}  // namespace
}  // namespace skorv
