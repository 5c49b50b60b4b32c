// Any 39 bytes decode to a configuration that encodes back to the same 39 bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/config_record.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < skorv::kConfigRecordSize) return 0;
  const auto stored = std::span<const uint8_t>(data, size).first<skorv::kConfigRecordSize>();
  const skorv::ConfigBytes again = skorv::encodeConfig(skorv::decodeConfig(stored));
  fuzz::require(std::equal(again.begin(), again.end(), stored.begin()),
                "decode then encode reproduces the configuration");
  return 0;
}
