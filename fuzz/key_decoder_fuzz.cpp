// Any terminal input bytes: decoding never reads past them, always makes progress, and yields
// whole DOS keys (a 0 is always followed by its scan code).
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/fuzz_check.h"
#include "platform/terminal/key_decoder.h"

namespace {

void requireWholeKeys(const skorv::KeyDecoding& decoding) {
  for (size_t i = 0; i < decoding.keys.size(); ++i) {
    if (decoding.keys[i] != 0) continue;
    fuzz::require(i + 1 < decoding.keys.size(), "a key without a character has its scan code");
    ++i;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);

  // The terminal's first look: keys now, or the start of a sequence to wait for.
  const skorv::KeyDecoding waiting = skorv::decodeKeys(input, false);
  fuzz::require(waiting.consumed <= size, "never consumes more than it was given");
  fuzz::require(waiting.needMore == (waiting.consumed < size),
                "stops short only to wait for the rest of a sequence");
  requireWholeKeys(waiting);

  // Nothing more came in time: what is left is resolved, all of it.
  const skorv::KeyDecoding rest = skorv::decodeKeys(input.subspan(waiting.consumed), true);
  fuzz::require(rest.consumed == size - waiting.consumed && !rest.needMore,
                "a final decoding uses up every byte");
  requireWholeKeys(rest);

  const skorv::KeyDecoding whole = skorv::decodeKeys(input, true);
  fuzz::require(whole.consumed == size && !whole.needMore, "a final decoding uses up every byte");
  requireWholeKeys(whole);
  return 0;
}
