// A board directory held in memory that can lose its power, for tests: every primitive is done on
// the running system's view of the disk, and the disk keeps what a power cut would leave of it.
//
// The model of what survives a power cut (docs/DEVELOPING.md says where it comes from):
// - a file's data written since its last sync may be lost, kept, or kept only in part, in whole
//   blocks; its size may be the synced one or the new one;
// - the changes to directory entries (a file created, linked, removed or renamed) are kept in the
//   order they were made, and a power cut keeps some first part of those made since the
//   directory's last sync: any number of them from none to all;
// - a sync of a file puts its data on the disk, a sync of the directory its entries: each is a
//   barrier nothing before it passes.
// After the power is cut every primitive fails with 152 (drive not ready) and changes nothing.
//
// Names are entries of the one directory; there are no links and no subdirectories. Other
// processes are what a test makes them: one that holds a file open (holdOpenElsewhere), one that
// puts another file under a name (put, at any moment).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/file_system.h"

namespace dos {

class MemoryDisk final : public FileSystem {
 public:
  static constexpr size_t kBlockSize = 512;
  // The directory as names and what each file holds.
  using Image = std::map<std::string, std::string>;

  // A file that is on the disk, synced, entry and all.
  void put(const std::string& name, const std::string& bytes);
  // A file system without files that have no name (Windows, FAT): createUnnamed is refused.
  void withoutUnnamedFiles() { unnamedFiles_ = false; }
  // Another process opens the file of the name and keeps it open: openAlone finds it held.
  void holdOpenElsewhere(const std::string& name) { heldElsewhere_.insert(entries_.at(name)); }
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
  // A change to the directory's entries: `to` takes `inode` (or is removed, for inode -1), and
  // `from` is removed when not empty (a rename).
  struct EntryChange {
    std::string from;
    std::string to;
    int64_t inode = -1;
  };
  enum class DataKept { kNone, kAll, kEveryOtherBlock };

  // Counts the primitive; false once the power is gone.
  bool powered();
  Inode* inodeOf(int handle, bool forWriting = false);
  // A file holding `bytes`, synced, with no entry yet; its number.
  size_t addInode(const std::string& bytes, uint32_t mode);
  // A new empty file, open for writing under `handle`; its number.
  size_t newInode(int& handle);
  void change(EntryChange entryChange);
  Error move(const std::string& from, const std::string& to);
  void touch(Inode& inode, bool data);
  std::string contentAfterCut(const Inode& inode, DataKept kept) const;

  std::vector<Inode> inodes_;
  std::map<std::string, size_t> entries_;  // the directory as the running system sees it
  std::map<std::string, size_t> durable_;  // the directory as its last sync put it on the disk
  std::vector<EntryChange> pending_;       // the entry changes since then, in order
  std::map<int, std::pair<size_t, bool>> handles_;  // open handle: inode, writable
  std::set<int> pastCache_;  // handles whose writes go past the cache: whole aligned blocks only
  int nextHandle_ = 3;
  int64_t clock_ = 1;
  size_t primitives_ = 0;
  size_t cutAfter_ = 0;
  bool unnamedFiles_ = true;
  std::set<size_t> heldElsewhere_;  // files another process has open
};

}  // namespace dos
