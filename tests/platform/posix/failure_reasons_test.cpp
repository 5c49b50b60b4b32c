// The words the run's log line gives for a failure: the system's own text only where the system's
// last error is the one that failed, a rule's words where a rule refused, else the DOS number's
// meaning, never another failure's words.
#include "platform/dos/failure_reasons.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dos/posix/system_files.h"
#include "tests/support/table_cases.h"

namespace dos {
namespace {

struct ReasonCase : test_support::NamedCase {
  void (*before)();  // what the file layer met last
  Error failed;      // the DOS number of the operation that stops the run
  std::string expected;
};

const ReasonCase kReasons[] = {
    {"TheSystemsOwnError", [] { (void)fromErrno(ENOSPC); }, kDiskFull, std::strerror(ENOSPC)},
    {"AnEarlierErrorOfAnotherNumberIsNotGiven", [] { (void)fromErrno(ENOENT); }, kDiskFull,
     "the disk is full"},
    {"ARuleAfterTheSystemsError",
     [] {
       (void)fromErrno(ENOENT);
       noteRuleRefusal("it is read-only");
     },
     kAccessDenied, "it is read-only"},
    {"TheSystemsErrorAfterARule",
     [] {
       noteRuleRefusal("it is read-only");
       (void)fromErrno(EACCES);
     },
     kAccessDenied, std::strerror(EACCES)},
    {"ARuleIsNotGivenForAnotherNumber", [] { noteRuleRefusal("it is read-only"); }, kShortRead,
     "a read found less than a whole record"},
};

TABLE_TEST(FailureReason, IsThatOfTheFailureThatStops, kReasons) {
  const ReasonCase& c = GetParam();
  c.before();
  EXPECT_EQ(systemReason(c.failed), c.expected);
}

}  // namespace
}  // namespace dos
