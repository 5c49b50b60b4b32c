/*
 * Builds the one-line message for a failed operation.
 */
#include <cstdio>

#include "platform/dos/dos_file.h"

namespace dos {

std::string runtimeErrorLine(Error error, std::string_view location) {
  char number[16];
  // Pads with zeros to three digits: 5 gives 005.
  std::snprintf(number, sizeof number, "%03d", error);
  std::string line = "Runtime error ";
  line += number;
  line += " at ";
  line += location;
  line += '.';
  return line;
}

}  // namespace dos
