// The boards of the developer tools and the benchmarks: a configuration and invented users.
//
// The configuration: file ratio 1:3 after 5 free files, users at 'C' and above exempt, violators
// held at 'X', reinstated users back to 'M', both automatic modes and the bulletins on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/config_record.h"
#include "common/user_record.h"

namespace sample {

skorv::ConfigRecord sampleConfig();

// A few dozen users that show every case of a run.
std::vector<skorv::UserRecord> sampleUsers();

// `count` users with random counters, the same for the same count: a fifth of them violators, a
// tenth held at the bulletin level (half of those still over the ratio and listed in the
// bulletin, half back within it), a twentieth exempt.
std::vector<skorv::UserRecord> randomUsers(size_t count);

// The users as the bytes of a user file.
std::vector<uint8_t> userFileBytes(const std::vector<skorv::UserRecord>& users);

}  // namespace sample
