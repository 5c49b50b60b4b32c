#include "platform/dos/board_account.h"

#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "platform/dos/posix/account_groups.h"

namespace dos {
namespace {

// The sets of capabilities a process holds, one bit a capability.
struct Capabilities {
  uint64_t effective = 0;
  uint64_t permitted = 0;
  uint64_t inheritable = 0;
};

constexpr uint64_t bit(int capability) {
  return uint64_t{1} << capability;
}

// What lets a process open, create, change or give away a file beyond what its user and groups
// may, or take another account's identity that could. Other capabilities change nothing the
// program's own calls do.
constexpr uint64_t kOverridingFiles = bit(CAP_CHOWN) | bit(CAP_DAC_OVERRIDE) |
                                      bit(CAP_DAC_READ_SEARCH) | bit(CAP_FOWNER) | bit(CAP_FSETID) |
                                      bit(CAP_SETUID) | bit(CAP_SETGID);

bool readCapabilities(Capabilities& held) {
  __user_cap_header_struct header{.version = _LINUX_CAPABILITY_VERSION_3, .pid = 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  held.effective = data[0].effective | uint64_t{data[1].effective} << 32;
  held.permitted = data[0].permitted | uint64_t{data[1].permitted} << 32;
  held.inheritable = data[0].inheritable | uint64_t{data[1].inheritable} << 32;
  return true;
}

bool writeCapabilities(const Capabilities& wanted) {
  __user_cap_header_struct header{.version = _LINUX_CAPABILITY_VERSION_3, .pid = 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  for (int half = 0; half < 2; ++half) {
    const int shift = 32 * half;
    data[half] = {.effective = static_cast<uint32_t>(wanted.effective >> shift),
                  .permitted = static_cast<uint32_t>(wanted.permitted >> shift),
                  .inheritable = static_cast<uint32_t>(wanted.inheritable >> shift)};
  }
  return ::syscall(SYS_capset, &header, data) == 0;
}

// Gives up every capability, then checks that none is left: 0, else the error.
int dropEveryCapability() {
  // The ambient set goes with the inheritable one as well: this only says so first (a kernel
  // without ambient capabilities, or a filter that refuses the call, leaves it to the check).
  (void)::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
  const bool written = writeCapabilities({});
  const int err = written ? EPERM : errno;
  // The ambient set is always within the permitted and inheritable ones: none left there is none
  // anywhere.
  Capabilities left;
  if (!readCapabilities(left)) return errno;
  if (left.effective != 0 || left.permitted != 0 || left.inheritable != 0) return err;
  return 0;
}

// True when the process's supplementary groups are `wanted`, in any order.
bool hasGroups(std::vector<gid_t> wanted) {
  const int count = ::getgroups(0, nullptr);
  if (count < 0) return false;
  std::vector<gid_t> now(static_cast<size_t>(count));
  if (::getgroups(count, now.data()) != count) return false;
  std::sort(now.begin(), now.end());
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  now.erase(std::unique(now.begin(), now.end()), now.end());
  return now == wanted;
}

bool hasIdentity(uid_t user, gid_t group) {
  uid_t ruid = 0;
  uid_t euid = 0;
  uid_t suid = 0;
  gid_t rgid = 0;
  gid_t egid = 0;
  gid_t sgid = 0;
  return ::getresuid(&ruid, &euid, &suid) == 0 && ::getresgid(&rgid, &egid, &sgid) == 0 &&
         ruid == user && euid == user && suid == user && rgid == group && egid == group &&
         sgid == group;
}

// Takes the directory owner's user, group and supplementary groups, and checks them: 0, else the
// error.
int takeIdentity(const struct stat& directory) {
  // The account's own group and groups where the system knows it, else the directory's group
  // alone.
  const std::optional<AccountGroups> known = groupsOfAccount(directory.st_uid);
  const gid_t group = known ? known->own : directory.st_gid;
  const std::vector<gid_t> groups = known ? known->all : std::vector<gid_t>{group};
  // The group first: once the user is given up, the group can no longer be changed.
  if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(group, group, group) != 0 ||
      ::setresuid(directory.st_uid, directory.st_uid, directory.st_uid) != 0) {
    return errno;
  }
  return hasGroups(groups) && hasIdentity(directory.st_uid, group) ? 0 : EPERM;
}

}  // namespace

BoardAccount actAsBoardAccount() {
  BoardAccount account;
  const bool root = ::geteuid() == 0;
  Capabilities held;
  if (!readCapabilities(held)) {
    account.error = errno;
    return account;
  }
  // A plain account can do no more than its own files allow: it stays as it is.
  if (!root && ((held.effective | held.permitted) & kOverridingFiles) == 0) return account;
  struct stat directory {};
  if (::stat(".", &directory) != 0) {
    account.error = errno;
    return account;
  }
  account.owner = directory.st_uid;
  // Root's own board is run as root.
  if (root && directory.st_uid == 0) return account;
  if (::geteuid() != directory.st_uid) {
    // Another account's capabilities are raised to take the identity: without CAP_SETUID and
    // CAP_SETGID the system refuses it.
    if (!root && !writeCapabilities({.effective = held.permitted,
                                     .permitted = held.permitted,
                                     .inheritable = held.inheritable})) {
      account.error = errno;
      return account;
    }
    account.error = takeIdentity(directory);
    if (account.error != 0) return account;
  }
  // Capabilities can outlive the change of user (securebits, or an account that held them): none
  // is kept.
  account.error = dropEveryCapability();
  return account;
}

}  // namespace dos
