// Any bytes, taken as whole user records: decoding and encoding again gives back every byte, and
// re-encoding with another level changes byte 134 only.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/user_record.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kLevelOffset = 134;
  const std::span<const uint8_t> input(data, size);
  for (size_t at = 0; at + skorv::kUserRecordSize <= input.size(); at += skorv::kUserRecordSize) {
    const auto stored = input.subspan(at).first<skorv::kUserRecordSize>();
    skorv::UserRecord user = skorv::decodeUser(stored);
    skorv::UserBytes again{};
    skorv::encodeUser(user, again);
    fuzz::require(std::equal(again.begin(), again.end(), stored.begin()),
                  "decode then encode reproduces the record");

    user.accessLevel = static_cast<uint8_t>(stored[kLevelOffset] + 1);
    skorv::encodeUser(user, again);
    for (size_t i = 0; i < again.size(); ++i) {
      fuzz::require((again[i] != stored[i]) == (i == kLevelOffset),
                    "a new level changes byte 134 and nothing else");
    }
  }
  return 0;
}
