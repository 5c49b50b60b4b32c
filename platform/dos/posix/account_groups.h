// An account's groups as the system lists them (passwd and group entries): what a run taking the
// account's identity gets, and what tells whether the account can still reach a file by its group.
#pragma once

#include <sys/types.h>

#include <optional>
#include <vector>

namespace dos {

struct AccountGroups {
  gid_t own = 0;           // the passwd entry's group
  std::vector<gid_t> all;  // every group the account is in, its own included
};

// Nothing for an account without a passwd entry.
std::optional<AccountGroups> groupsOfAccount(uid_t user);

}  // namespace dos
