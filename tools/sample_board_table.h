// The table make_sample_board prints of the users it made: what each holds and what a run with
// the board's rules does to them, worked out by the run's own evaluation, so that a new operator
// can check the reports and bulletins against it.
#pragma once

#include <cstdio>
#include <vector>

#include "common/config_record.h"
#include "common/user_record.h"

namespace sample {

// What a run does to the user: "exempt", "passes", "violator, lowered to X", "held, stays at
// the held level", "reinstated, raised to M", "skipped: ...".
const char* runOutcome(const skorv::UserRecord& user, const skorv::ConfigRecord& config);

// The rules in a line, then one row a user: name, level, file counters, status, outcome.
void printUserTable(std::FILE* out, const std::vector<skorv::UserRecord>& users,
                    const skorv::ConfigRecord& config);

}  // namespace sample
