// A lock file's line: a run's stamp read back whole, and anything else read as no stamp at all.
#include <gtest/gtest.h>

#include <string>

#include "platform/dos/run_stamp.h"

namespace dos {
namespace {

// Makes a line from a stamp and parses that line into a second stamp, so writer and reader are
// held to the same format.
TEST(RunStampLine, ReadsBackTheStampItWasMadeFrom) {
  const RunStamp stamp{.program = "skorv",
                       .pid = 1234,
                       .host = "board host",  // a space cannot end a word: it becomes '_'
                       .system = "posix",
                       .machine = "0123abcd",
                       .boot = "b00t",
                       .pidSpace = "4026531836",
                       .started = "987654",
                       .since = "2027-01-02T19:04:05Z"};
  const std::string line = stampLine(stamp);
  // The exact comparison fixes the order of the words, the single spaces and the closing newline.
  // The field pidSpace is written under the key pidns.
  EXPECT_EQ(line,
            "skorv pid=1234 host=board_host system=posix machine=0123abcd boot=b00t "
            "pidns=4026531836 started=987654 since=2027-01-02T19:04:05Z\n");
  RunStamp read;
  // Stops the test here on failure, since the fields compared below would hold nothing read from
  // the line.
  ASSERT_TRUE(parseStampLine(line, read));
  EXPECT_EQ(read.program, "skorv");
  EXPECT_EQ(read.pid, 1234u);
  // The host comes back as the line has it: "board host" was written as "board_host", and reading
  // does not turn '_' into a space again.
  EXPECT_EQ(read.host, "board_host");
  EXPECT_EQ(read.machine, "0123abcd");
  EXPECT_EQ(read.boot, "b00t");
  EXPECT_EQ(read.pidSpace, "4026531836");
  EXPECT_EQ(read.started, "987654");
  EXPECT_EQ(read.since, "2027-01-02T19:04:05Z");
}

TEST(RunStampLine, ReadsNothingElseAsAStamp) {
  const std::string whole =
      "skorv pid=1 host=h system=posix machine=m boot=b pidns=n started=s since=t\n";
  // "1x" begins with a digit, so the whole value must be a number, not just its start. Doubling
  // the line puts a valid stamp first, so text after the newline must also be refused.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"nothing", ""},
      {"no line end", whole.substr(0, whole.size() - 1)},
      {"a second line", whole + whole},
      {"a field missing", "skorv pid=1 host=h system=posix machine=m boot=b pidns=n started=s\n"},
      {"a field twice",
       "skorv pid=1 pid=2 host=h system=posix machine=m boot=b pidns=n "
       "started=s since=t\n"},
      {"an unknown field",
       "skorv pid=1 host=h system=posix machine=m boot=b pidns=n started=s "
       "since=t colour=red\n"},
      {"an empty value",
       "skorv pid=1 host= system=posix machine=m boot=b pidns=n started=s "
       "since=t\n"},
      {"a pid that is no number",
       "skorv pid=1x host=h system=posix machine=m boot=b pidns=n "
       "started=s since=t\n"},
      {"pid 0", "skorv pid=0 host=h system=posix machine=m boot=b pidns=n started=s since=t\n"},
      {"two spaces",
       "skorv  pid=1 host=h system=posix machine=m boot=b pidns=n started=s "
       "since=t\n"},
      {"a word without a value",
       "skorv pid=1 host=h system=posix machine=m boot=b pidns=n "
       "started=s since=t extra\n"},
      {"a long line", std::string(2000, 'x') + "\n"},
  };
  RunStamp read;
  // The unchanged line must parse first, or the refusals below could come from the text the cases
  // share.
  ASSERT_TRUE(parseStampLine(whole, read));
  for (const auto& c : cases) {
    // A fresh stamp for each case keeps values from an earlier parse out of the next.
    RunStamp none;
    EXPECT_FALSE(parseStampLine(c.text, none)) << c.what;
  }
}

}  // namespace
}  // namespace dos
