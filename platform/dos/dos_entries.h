// Directory entries of the current directory as DOS sees them: names matched ignoring ASCII case,
// and the read-only attribute carried by the permission bits.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

namespace dos {

// Every entry of the current directory equal to `name` ignoring ASCII case, in byte order.
// An unreadable directory gives no entries.
std::vector<std::string> entriesMatching(std::string_view name);

// True for a regular file without any write permission bit: read-only for everyone, root too.
bool isReadOnly(const struct stat& status);

}  // namespace dos
