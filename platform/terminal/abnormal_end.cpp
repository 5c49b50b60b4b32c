#include "platform/terminal/abnormal_end.h"

#include <atomic>

#include "platform/dos/run_temporaries.h"
#include "platform/terminal/fixed_text.h"
#include "platform/terminal/system_log.h"

namespace skorv {
namespace {

std::atomic<bool> recorded{false};

}  // namespace

void recordAbnormalEnd(std::string_view what, int exitCode) {
  // A second end (a signal during the first, an abort while logging) adds nothing.
  if (recorded.exchange(true)) return;
  const bool placing = dos::temporariesKept();
  dos::removeTemporariesAtAbnormalEnd();
  FixedText<1024> outcome;
  outcome.add("stopped with exit code ");
  outcome.addNumber(exitCode);
  outcome.add(": ");
  outcome.add(what);
  outcome.add(placing ? "; it had begun to put its new files in place" : "; nothing was replaced");
  sendAbnormalEndLog(outcome.text());
}

}  // namespace skorv
