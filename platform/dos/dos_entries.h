// Directory entries of the current directory as DOS sees them: names matched ignoring ASCII case.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// Every entry of the current directory equal to `name` ignoring ASCII case, in byte order.
// An unreadable directory gives no entries.
std::vector<std::string> entriesMatching(std::string_view name);
// The same for each of `names`, in their order, from one reading of the directory.
std::vector<std::vector<std::string>> entriesMatchingEach(std::span<const std::string_view> names);

}  // namespace dos
