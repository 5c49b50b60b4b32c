// What console output and line-input echo share, below the Ctrl-Break check of the operations.
#pragma once

#include <string_view>

#include "common/console.h"

namespace skorv {

// Puts the bytes on the screen model and the device's stream, ringing the bell for each 7.
void putBytes(Console& console, std::string_view bytes);

// Hands the model to the device: at its frame rate, or at once when `now`.
void presentScreen(Console& console, bool now);

}  // namespace skorv
