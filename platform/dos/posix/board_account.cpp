#include "platform/dos/board_account.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace dos {

BoardAccount actAsBoardAccount() {
  BoardAccount account;
  struct stat directory {};
  if (::geteuid() != 0) return account;
  if (::stat(".", &directory) != 0) {
    account.error = errno;
    return account;
  }
  account.owner = directory.st_uid;
  if (directory.st_uid == 0) return account;
  // The account's own group and groups where the system knows it, else the directory's group
  // alone.
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> strings(16384);
  ::getpwuid_r(directory.st_uid, &entry, strings.data(), strings.size(), &found);
  const gid_t group = found != nullptr ? found->pw_gid : directory.st_gid;
  const int grouped =
      found != nullptr ? ::initgroups(found->pw_name, group) : ::setgroups(0, nullptr);
  // The group first: once the user is given up, the group can no longer be changed.
  if (grouped != 0 || ::setresgid(group, group, group) != 0 ||
      ::setresuid(directory.st_uid, directory.st_uid, directory.st_uid) != 0) {
    account.error = errno;
  }
  return account;
}

}  // namespace dos
