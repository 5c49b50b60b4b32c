/*
 * Finds the user's passwd entry, then collects its group list by that entry's name, retrying with
 * a larger array until it fits.
 */
#include "platform/dos/posix/account_groups.h"

#include <grp.h>
#include <pwd.h>

#include <algorithm>

namespace dos {

std::optional<AccountGroups> groupsOfAccount(uid_t user) {
  passwd entry{};
  passwd* found = nullptr;
  // Holds the text pw_name points to, so it must outlive the getgrouplist calls.
  std::vector<char> strings(16384);
  if (::getpwuid_r(user, &entry, strings.data(), strings.size(), &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  AccountGroups groups{.own = found->pw_gid, .all = std::vector<gid_t>(32)};
  for (;;) {
    int count = static_cast<int>(groups.all.size());
    if (::getgrouplist(found->pw_name, groups.own, groups.all.data(), &count) >= 0) {
      groups.all.resize(static_cast<size_t>(count));
      return groups;
    }
    // Too small: 32 grows to 64, or to 100 if count reports 100.
    groups.all.resize(std::max(static_cast<size_t>(count), 2 * groups.all.size()));
  }
}

}  // namespace dos
