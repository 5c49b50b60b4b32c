// Following a symbolic link among the board's files only along a way that no account but this
// process's own and root could have changed.
#pragma once

#include <string>

namespace dos {

// Where a chain of links ended: a descriptor by path alone (O_PATH) of the directory the entry
// reached lies in, held until it goes or is taken, and the entry's name there.
struct LinkEnd {
  int directory = -1;
  std::string name;
  LinkEnd() = default;
  ~LinkEnd();
  LinkEnd(const LinkEnd&) = delete;
  LinkEnd& operator=(const LinkEnd&) = delete;
};

// Follows the symbolic link `entry` (a name or a path from the current directory) one component
// at a time, as the kernel would, and takes the end only when the way there is trusted: every
// link on it is owned by this process's account (the effective user) or root, and every
// directory looked into after the first link (the current directory excepted: the accounts that
// can write it are the board's) is owned by that account or root and writable by no one else, or
// has the sticky bit and holds the next entry owned by that account or root. A descriptor by
// path alone of the entry reached (not known to be a regular file), `end` where it lies; -1 with
// errno on failure: EACCES for a way another account could have changed, ELOOP past 40 links,
// what the lookups met otherwise (ENOENT, ENOTDIR, EMFILE, ...).
int followTrustedLinks(const std::string& entry, LinkEnd& end);

// The path by which the run reaches the end of the link `entry` again: through /proc
// ("/proc/self/fd/N/NAME", which the kernel resolves to the directory held whatever the names
// on the way mean meanwhile), the directory's descriptor taken from `end` into `held`. Without
// /proc, the link is followed again by name as it stands then (realpath), and nothing is held.
// False with errno on failure.
bool pathToEnd(const std::string& entry, LinkEnd& end, std::string& path, int& held);

}  // namespace dos
