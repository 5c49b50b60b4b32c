// The device the pictures are taken on: marks picture the screen at the program's next wait,
// after the keys typed before them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/console.h"
#include "tests/support/console_snapshot.h"
#include "tools/screen_picture_device.h"

namespace skorv {
namespace {

std::string firstRow(const Screen& screen) {
  return screenRows(screen, 0, 0).front();
}

TEST(PictureDevice, AMarkPicturesTheScreenAtTheNextWaitAfterTheKeysBeforeIt) {
  PictureDevice device;
  // Marks and keys are used up in the order given: "before" is taken when readLine first waits,
  // "typed" once a and b are echoed, and "paused" at the wait inside pause, the first one after
  // the Enter.
  device.mark("before");
  device.type("ab");
  device.mark("typed");
  device.type("\r");
  device.mark("paused");
  Console console = makeConsole(device.device());
  writeText(console, "> ");
  const std::string line = readLine(console);
  writeText(console, "done");
  pause(console, 1500);

  EXPECT_EQ(line, "ab");
  // Stops the test here on a wrong count, because the code below indexes up to marked[2].
  ASSERT_EQ(device.marked.size(), 3u);
  // Rows as snapshots show them, trailing blanks removed.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"before", ">"}, {"typed", "> ab"}, {"paused", "> ab"}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(device.marked[i].first, expected[i].first);
    EXPECT_EQ(firstRow(device.marked[i].second), expected[i].second) << expected[i].first;
  }
  EXPECT_EQ(screenRows(device.marked[2].second, 1, 1).front(), "done") << "paused";
  // "> ab" fills four columns, so the cursor is in the fifth, counted from 1.
  EXPECT_EQ(cursorOf(device.marked[1].second), (CursorAt{5, 1})) << "typed: behind the answer";
}

TEST(PictureDevice, TheScriptsEndIsTheEndOfInput) {
  PictureDevice device;
  device.type("x");
  Console console = makeConsole(device.device());
  EXPECT_EQ(readKey(console), 'x');
  EXPECT_EQ(readKey(console), 0);
  EXPECT_TRUE(console.broken) << "no more keys reads as a Ctrl-Break, as on a closed input";
}

TEST(PictureDevice, KeepsEveryChangedScreenAndFindsTheLastThatShowsAText) {
  PictureDevice device;
  Console console = makeConsole(device.device());
  writeLine(console, "WORKING");
  writeLine(console, "record 1");
  flushConsole(console);  // shown again unchanged: not a new frame
  writeLine(console, "record 2");
  clearWindow(console);
  writeLine(console, "COMPLETE");

  // The count is five only if the flush of an unchanged screen adds no frame.
  ASSERT_EQ(device.frames.size(), 5u) << "WORKING, record 1, record 2, blank, COMPLETE";
  // Three frames have WORKING in row 0; the last of them is the one that already holds both
  // records.
  const Screen* working = lastFrameShowing(device.frames, 0, "WORKING");
  ASSERT_NE(working, nullptr);
  EXPECT_EQ(screenRows(*working, 0, 2),
            (std::vector<std::string>{"WORKING", "record 1", "record 2"}));
  EXPECT_EQ(lastFrameShowing(device.frames, 0, "MISSING"), nullptr);
  // Part of the row's text is enough to match. The two later frames have no "record" in row 1, so
  // the same frame is found.
  EXPECT_EQ(lastFrameShowing(device.frames, 1, "record"), working);
  EXPECT_EQ(firstRow(device.shown), "COMPLETE");
}

}  // namespace
}  // namespace skorv
