// A board's disk held in memory that can lose its power, for tests: every primitive is done on the
// running system's view of the disk, and the disk keeps what a power cut would leave of it.
//
// The model of what survives a power cut (docs/DEVELOPING.md says where it comes from):
// - a file's data written since its last sync may be lost, kept, or kept only in part, in whole
//   blocks; its size may be the synced one or the new one;
// - each directory has its own entries on the disk and its own changes since its last sync (a
//   file or link created, linked, removed or renamed). In the ordered mode the changes of one
//   mount are kept in the order they were made, whatever directory they were made in, and a power
//   cut keeps some first part of them (any number from none to all), each mount on its own. In
//   the unordered mode (changesInAnyOrder, as POSIX and FAT allow) a cut keeps any subset of each
//   directory's changes, each kept or lost on its own, those kept applied in their order;
// - a sync of a file puts its data on the disk, a sync of a directory that directory's entries
//   and no other's: each is a barrier nothing before it passes.
// A rename within a directory is one change; a rename to another directory of the same mount is
// two, the entry removed from one and made in the other, each kept or lost with its directory.
// After the power is cut every primitive fails with 152 (drive not ready) and changes nothing.
//
// Where a directory has more than kExactChanges changes pending, the unordered mode does not try
// every subset (2^n states, each checked by the tests): it takes every first part (the ordered
// states), every subset that loses at most two of the changes and every one that keeps at most
// two. A fault that shows when changes come back out of order shows with an earlier change lost
// and a later one kept; every such pair is among these, once with everything else kept and once
// with everything else lost, at a cost of about n^2 states instead of 2^n.
//
// Paths: the board's directory is the current one, "."; a name alone is an entry there
// ("USER.CTL"), a path an entry of another directory ("text/SKORV.RPT", "/mnt/text/SKORV.RPT").
// A directory is made on the board's mount by addDirectory (or put) and on a mount of its own,
// with its own device number, by mount; a rename or link from one mount to another fails with 5,
// as EXDEV does on the system, and changes nothing. A symbolic link is an entry that names a path
// (relative to the link's directory, or absolute); openRegular and lookUp follow it to the file
// at its end, as the system back end does (throughLink, reached the end's path); createExclusive,
// openAlone, removeEntry and the renames act on the link itself. A link may end in a link; a path
// whose directory part is a link is not followed (3).
//
// Other processes are what a test makes them: one that holds a file open (holdOpenElsewhere), one
// that puts another file under a name (put, at any moment).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/file_system.h"

namespace dos {

class MemoryDisk final : public FileSystem {
 public:
  static constexpr size_t kBlockSize = 512;
  // The most pending changes of one directory whose every subset a cut in the unordered mode
  // tries.
  static constexpr size_t kExactChanges = 10;
  // Every file and link of the disk by its path (as above) and what it holds; a link holds
  // linkTo(its target).
  using Image = std::map<std::string, std::string>;

  // What an Image holds for a symbolic link to `target`.
  static std::string linkTo(const std::string& target);
  // The target of a link an Image holds, if `held` is one.
  static std::optional<std::string> linkTarget(const std::string& held);
  // The path the link at `link` reaches with `target`: an absolute one as it is, a relative one
  // from the link's directory.
  static std::string endOfLink(const std::string& link, const std::string& target);

  // The board's directory alone, empty.
  MemoryDisk();

  // A directory on the board's mount, synced; its parent is not needed.
  void addDirectory(const std::string& path);
  // A directory on a mount of its own (a device number of its own), synced.
  void mount(const std::string& path);
  // A file that is on the disk, synced, entry and all; its directory made on the board's mount
  // where missing.
  void put(const std::string& path, const std::string& bytes);
  // A symbolic link to `target`, on the disk.
  void putLink(const std::string& path, const std::string& target);
  // A file system without files that have no name (Windows, FAT): createUnnamed is refused.
  void withoutUnnamedFiles() { unnamedFiles_ = false; }
  // A power cut keeps any subset of each directory's pending changes, not only a first part.
  void changesInAnyOrder() { anyOrder_ = true; }
  // The system's cache holds no file (inCache): long files are read past it.
  void nothingCached() { nothingCached_ = true; }
  // Another process writes `bytes` over the file of the path at `offset`, in place, and with
  // `keepModifiedTime` puts its modification time back, as a DOS program may: only the change
  // time then tells.
  void writeElsewhere(const std::string& path, size_t offset, const std::string& bytes,
                      bool keepModifiedTime);
  // Another process opens the file of the path and keeps it open, not sharing its deletion:
  // openAlone and checkRemovable find it held.
  void holdOpenElsewhere(const std::string& path);
  // The power goes once `primitives` primitives have been done; 0 never.
  void cutPowerAfter(size_t primitives) { cutAfter_ = primitives; }
  size_t primitives() const { return primitives_; }

  // What the running system sees now.
  Image now() const;
  // Every state the disk may hold when the power comes back, the power cut now.
  std::vector<Image> statesAfterPowerCut() const;

  Error listDirectory(const std::function<void(std::string_view name)>& each) override;
  Error lookUp(const std::string& entry, bool follow, EntryStatus& status) override;
  Error openRegular(const std::string& entry, bool writing, OpenedFile& opened) override;
  Error createExclusive(const std::string& entry, OpenedFile& opened) override;
  Error createPinned(const std::string& entry, OpenedFile& opened) override;
  Error createUnnamed(OpenedFile& opened) override;
  Error linkUnnamed(int handle, const std::string& entry) override;
  Error status(int handle, FileIdentity& identity) override;
  Error readAt(int handle, uint8_t* data, size_t size, uint64_t offset, size_t& got) override;
  Error writeAt(int handle, std::span<const uint8_t> bytes, uint64_t offset,
                size_t& written) override;
  Error setSize(int handle, uint64_t size) override;
  bool reserve(int handle, uint64_t from, uint64_t length) override;
  bool bypassCache(int handle, bool direct) override;
  bool inCache(int handle, uint64_t offset, size_t length) override;
  Error syncFile(int handle) override;
  Error close(int handle) override;
  Error giveOwnerAndMode(int handle, const FileIdentity& model) override;
  Error giveCreationMode(int handle) override;
  Error copyKeptAttributes(const std::string& from, const std::string& to) override;
  Error removeEntry(const std::string& entry) override;
  Error renameNoReplace(const std::string& from, const std::string& to) override;
  Error renameReplacing(const std::string& from, const std::string& to) override;
  Error openAlone(const std::string& entry, OpenedFile& opened, LockResult& alone) override;
  Error renameOpen(int handle, const std::string& from, const std::string& to,
                   bool replacing) override;
  Error removeOpen(int handle, const std::string& entry) override;
  Error checkRemovable(const std::string& entry) override;
  Error syncDirectory(const std::string& directory) override;
  LockResult lockDirectory(intptr_t& held) override;
  void unlockDirectory(intptr_t held) override;

 private:
  struct Inode {
    std::string data;        // as the running system sees it
    std::string synced;      // as the last sync put it on the disk
    std::set<size_t> dirty;  // blocks written since then
    FileIdentity identity;   // size and times follow the data
  };
  // What an entry is: a file (its inode) or a symbolic link (its target).
  struct Node {
    size_t inode = 0;
    std::string link;
    auto operator<=>(const Node&) const = default;
  };
  using Entries = std::map<std::string, Node>;
  // A change to a directory's entries: `to` takes `node` (or is removed, for none), and `from` is
  // removed when not empty (a rename within the directory). `order` counts the changes of the
  // whole disk.
  struct EntryChange {
    std::string from;
    std::string to;
    std::optional<Node> node;
    size_t order = 0;
  };
  struct Directory {
    uint64_t device = 1;
    Entries entries;                   // as the running system sees them
    Entries durable;                   // as the directory's last sync put them on the disk
    std::vector<EntryChange> pending;  // the changes since then, in order
  };
  // An entry by its place: the directory's path and the name in it.
  struct Place {
    std::string directory;
    std::string name;
  };
  // The durable entries of some directories after a cut.
  using Directories = std::map<std::string, Entries>;
  enum class DataKept { kNone, kAll, kEveryOtherBlock };

  static Place placeOf(const std::string& path);
  static std::string pathOf(const Place& place);
  // Counts the primitive; false once the power is gone.
  bool powered();
  Inode* inodeOf(int handle, bool forWriting = false);
  Directory* directoryOf(const Place& place);
  // The entry at the place, if any.
  const Node* nodeAt(const Place& place) const;
  // The regular file of the entry, a link not followed (5): its node; 3 for a missing directory,
  // 2 for a missing entry.
  Error fileItself(const std::string& entry, const Node*& node);
  // Follows links from the entry at `path` to the file at their end, giving its place: 2 for a
  // link that ends nowhere, 3 for a way that cannot be followed (a missing directory, too many
  // links).
  Error followLinks(const std::string& path, Place& end, size_t& inode) const;
  // A file holding `bytes`, synced, with no entry yet, on the device; its number.
  size_t addInode(const std::string& bytes, uint32_t mode, uint64_t device);
  // A new empty file, open for writing under `handle`; its number.
  size_t newInode(int& handle, uint64_t device);
  Error openFound(const std::string& entry, bool writing, OpenedFile& opened);
  void change(const std::string& directory, EntryChange entryChange);
  Error rename(const std::string& from, const std::string& to, bool replacing);
  void touch(Inode& inode, bool data);
  std::string contentAfterCut(const Inode& inode, DataKept kept) const;
  // Every way the directories of one device may be on the disk after a cut.
  std::vector<Directories> deviceAfterCut(uint64_t device) const;
  // Every way one directory may be on the disk after a cut in the unordered mode.
  std::vector<Entries> directoryAfterCut(const Directory& directory) const;

  std::vector<Inode> inodes_;
  std::map<std::string, Directory> directories_;
  std::map<int, std::pair<size_t, bool>> handles_;  // open handle: inode, writable
  std::set<int> pastCache_;  // handles that read and write past the cache: whole blocks only
  int nextHandle_ = 3;
  int64_t clock_ = 1;
  uint64_t nextDevice_ = 2;
  size_t changes_ = 0;
  size_t primitives_ = 0;
  size_t cutAfter_ = 0;
  bool unnamedFiles_ = true;
  bool anyOrder_ = false;
  bool nothingCached_ = false;
  std::set<size_t> heldElsewhere_;  // files another process has open
};

}  // namespace dos
