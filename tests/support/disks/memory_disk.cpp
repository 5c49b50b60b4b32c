#include "tests/support/disks/memory_disk.h"

#include <algorithm>
#include <cstring>

namespace dos {
namespace {

constexpr uint32_t kNewFileMode = 0600;
constexpr uint32_t kCreationMode = 0644;

}  // namespace

void MemoryDisk::put(const std::string& name, const std::string& bytes) {
  const size_t inode = addInode(bytes, kCreationMode);
  entries_[name] = durable_[name] = inode;
}

MemoryDisk::Image MemoryDisk::now() const {
  Image image;
  for (const auto& [name, inode] : entries_) image[name] = inodes_[inode].data;
  return image;
}

std::string MemoryDisk::contentAfterCut(const Inode& inode, DataKept kept) const {
  if (kept == DataKept::kNone) return inode.synced;
  if (kept == DataKept::kAll) return inode.data;
  std::string content = inode.synced;
  content.resize(inode.data.size(), '\0');
  size_t nth = 0;
  for (size_t block : inode.dirty) {
    const size_t from = block * kBlockSize;
    if (from >= content.size() || nth++ % 2 != 0) continue;
    const size_t length = std::min(kBlockSize, content.size() - from);
    content.replace(from, length, inode.data, from, length);
  }
  return content;
}

std::vector<MemoryDisk::Image> MemoryDisk::statesAfterPowerCut() const {
  std::vector<Image> states;
  std::map<std::string, size_t> directory = durable_;
  for (size_t kept = 0;; ++kept) {
    for (DataKept data : {DataKept::kNone, DataKept::kAll, DataKept::kEveryOtherBlock}) {
      Image image;
      for (const auto& [name, inode] : directory)
        image[name] = contentAfterCut(inodes_[inode], data);
      if (std::find(states.begin(), states.end(), image) == states.end()) states.push_back(image);
    }
    if (kept == pending_.size()) break;
    const EntryChange& next = pending_[kept];
    if (!next.from.empty()) directory.erase(next.from);
    if (next.inode < 0) {
      directory.erase(next.to);
    } else {
      directory[next.to] = static_cast<size_t>(next.inode);
    }
  }
  return states;
}

bool MemoryDisk::powered() {
  ++primitives_;
  return cutAfter_ == 0 || primitives_ <= cutAfter_;
}

MemoryDisk::Inode* MemoryDisk::inodeOf(int handle, bool forWriting) {
  const auto open = handles_.find(handle);
  if (open == handles_.end() || (forWriting && !open->second.second)) return nullptr;
  return &inodes_[open->second.first];
}

void MemoryDisk::change(EntryChange entryChange) {
  if (!entryChange.from.empty()) entries_.erase(entryChange.from);
  if (entryChange.inode < 0) {
    entries_.erase(entryChange.to);
  } else {
    entries_[entryChange.to] = static_cast<size_t>(entryChange.inode);
  }
  pending_.push_back(std::move(entryChange));
}

void MemoryDisk::touch(Inode& inode, bool data) {
  if (data) inode.identity.modifiedNs = clock_;
  inode.identity.changedNs = clock_;
  inode.identity.size = inode.data.size();
  ++clock_;
}

Error MemoryDisk::listDirectory(const std::function<void(std::string_view name)>& each) {
  if (!powered()) return kDriveNotReady;
  for (const auto& entry : entries_) each(entry.first);
  return kOk;
}

Error MemoryDisk::lookUp(const std::string& entry, bool, EntryStatus& status) {
  if (!powered()) return kDriveNotReady;
  const auto found = entries_.find(entry);
  if (found == entries_.end()) return kFileNotFound;
  status = {.kind = EntryKind::kRegular, .identity = inodes_[found->second].identity};
  return kOk;
}

Error MemoryDisk::openRegular(const std::string& entry, bool writing, OpenedFile& opened) {
  if (!powered()) return kDriveNotReady;
  const auto found = entries_.find(entry);
  if (found == entries_.end()) return kFileNotFound;
  handles_[nextHandle_] = {found->second, writing};
  opened = {.handle = nextHandle_++,
            .identity = inodes_[found->second].identity,
            .throughLink = false,
            .reached = {},
            .directory = -1};
  return kOk;
}

size_t MemoryDisk::addInode(const std::string& bytes, uint32_t mode) {
  Inode inode;
  inode.data = inode.synced = bytes;
  inode.identity = {.device = 1,
                    .inode = inodes_.size() + 1,
                    .size = bytes.size(),
                    .modifiedNs = clock_,
                    .changedNs = clock_,
                    .owner = 0,
                    .group = 0,
                    .mode = mode};
  ++clock_;
  inodes_.push_back(std::move(inode));
  return inodes_.size() - 1;
}

size_t MemoryDisk::newInode(int& handle) {
  const size_t inode = addInode({}, kNewFileMode);
  handle = nextHandle_++;
  handles_[handle] = {inode, true};
  return inode;
}

Error MemoryDisk::createUnnamed(OpenedFile& opened) {
  if (!powered()) return kDriveNotReady;
  if (!unnamedFiles_) return kAccessDenied;
  const size_t inode = newInode(opened.handle);
  opened.identity = inodes_[inode].identity;
  opened.throughLink = false;
  return kOk;
}

Error MemoryDisk::createExclusive(const std::string& entry, OpenedFile& opened) {
  if (!powered()) return kDriveNotReady;
  if (entries_.count(entry) != 0) return kAccessDenied;
  const size_t inode = newInode(opened.handle);
  opened.identity = inodes_[inode].identity;
  opened.throughLink = false;
  change({.from = {}, .to = entry, .inode = static_cast<int64_t>(inode)});
  return kOk;
}

// Nothing in the process erases a file on this disk but the process itself.
Error MemoryDisk::createPinned(const std::string& entry, OpenedFile& opened) {
  return createExclusive(entry, opened);
}

Error MemoryDisk::linkUnnamed(int handle, const std::string& entry) {
  if (!powered()) return kDriveNotReady;
  const auto open = handles_.find(handle);
  if (open == handles_.end()) return kFileNotOpen;
  if (entries_.count(entry) != 0) return kAccessDenied;
  change({.from = {}, .to = entry, .inode = static_cast<int64_t>(open->second.first)});
  return kOk;
}

Error MemoryDisk::status(int handle, FileIdentity& identity) {
  if (!powered()) return kDriveNotReady;
  const Inode* inode = inodeOf(handle);
  if (inode == nullptr) return kFileNotOpen;
  identity = inode->identity;
  return kOk;
}

Error MemoryDisk::readAt(int handle, uint8_t* data, size_t size, uint64_t at, size_t& got) {
  if (!powered()) return kDriveNotReady;
  const Inode* inode = inodeOf(handle);
  if (inode == nullptr) return kFileNotOpen;
  // A disk in memory is smaller than any address space: an offset past it is past the end.
  const size_t offset = static_cast<size_t>(std::min<uint64_t>(at, inode->data.size()));
  got = std::min(size, inode->data.size() - offset);
  if (got != 0) std::memcpy(data, inode->data.data() + offset, got);
  return kOk;
}

Error MemoryDisk::writeAt(int handle, std::span<const uint8_t> bytes, uint64_t at,
                          size_t& written) {
  const auto offset = static_cast<size_t>(at);
  written = 0;
  if (!powered()) return kDriveNotReady;
  Inode* inode = inodeOf(handle, true);
  if (inode == nullptr) return kFileNotOpen;
  if (bytes.empty()) return kOk;
  // What a disk refuses past the cache (EINVAL): the DOS layer must never ask it.
  if (pastCache_.count(handle) != 0 &&
      (offset % kDirectBlock != 0 || bytes.size() % kDirectBlock != 0 ||
       reinterpret_cast<uintptr_t>(bytes.data()) % kDirectBlock != 0)) {
    return kDeviceError;
  }
  if (inode->data.size() < offset + bytes.size()) inode->data.resize(offset + bytes.size(), '\0');
  std::memcpy(inode->data.data() + offset, bytes.data(), bytes.size());
  for (size_t block = offset / kBlockSize; block <= (offset + bytes.size() - 1) / kBlockSize;
       ++block) {
    inode->dirty.insert(block);
  }
  touch(*inode, true);
  written = bytes.size();
  return kOk;
}

Error MemoryDisk::setSize(int handle, uint64_t size) {
  if (!powered()) return kDriveNotReady;
  Inode* inode = inodeOf(handle, true);
  if (inode == nullptr) return kFileNotOpen;
  inode->data.resize(static_cast<size_t>(size), '\0');
  touch(*inode, true);
  return kOk;
}

bool MemoryDisk::reserve(int, uint64_t, uint64_t) {
  (void)powered();
  return false;
}

bool MemoryDisk::bypassCache(int handle, bool direct) {
  if (!powered() || handles_.count(handle) == 0) return false;
  if (direct) {
    pastCache_.insert(handle);
  } else {
    pastCache_.erase(handle);
  }
  return true;
}

Error MemoryDisk::syncFile(int handle) {
  if (!powered()) return kDriveNotReady;
  Inode* inode = inodeOf(handle);
  if (inode == nullptr) return kFileNotOpen;
  inode->synced = inode->data;
  inode->dirty.clear();
  return kOk;
}

Error MemoryDisk::close(int handle) {
  const bool on = powered();
  pastCache_.erase(handle);
  if (handles_.erase(handle) == 0) return kFileNotOpen;
  return on ? kOk : kDriveNotReady;
}

Error MemoryDisk::giveOwnerAndMode(int handle, const FileIdentity& model) {
  if (!powered()) return kDriveNotReady;
  Inode* inode = inodeOf(handle);
  if (inode == nullptr) return kFileNotOpen;
  inode->identity.owner = model.owner;
  inode->identity.group = model.group;
  inode->identity.mode = model.mode;
  touch(*inode, false);
  return kOk;
}

Error MemoryDisk::giveCreationMode(int handle) {
  return giveOwnerAndMode(handle, {.owner = 0, .group = 0, .mode = kCreationMode});
}

Error MemoryDisk::copyKeptAttributes(const std::string&, const std::string&) {
  return powered() ? kOk : kDriveNotReady;
}

Error MemoryDisk::removeEntry(const std::string& entry) {
  if (!powered()) return kDriveNotReady;
  const auto found = entries_.find(entry);
  if (found == entries_.end()) return kFileNotFound;
  touch(inodes_[found->second], false);
  change({.from = {}, .to = entry, .inode = -1});
  return kOk;
}

Error MemoryDisk::renameNoReplace(const std::string& from, const std::string& to) {
  if (!powered()) return kDriveNotReady;
  if (entries_.count(from) == 0) return kFileNotFound;
  if (entries_.count(to) != 0) return kAccessDenied;
  return move(from, to);
}

Error MemoryDisk::renameReplacing(const std::string& from, const std::string& to) {
  if (!powered()) return kDriveNotReady;
  if (entries_.count(from) == 0) return kFileNotFound;
  return move(from, to);
}

Error MemoryDisk::openAlone(const std::string& entry, OpenedFile& opened, LockResult& alone) {
  if (!powered()) return kDriveNotReady;
  const auto found = entries_.find(entry);
  if (found == entries_.end()) return kFileNotFound;
  if (heldElsewhere_.count(found->second) != 0) {
    alone = LockResult::kHeldElsewhere;
    return kOk;
  }
  handles_[nextHandle_] = {found->second, false};
  opened = {.handle = nextHandle_++,
            .identity = inodes_[found->second].identity,
            .throughLink = false,
            .reached = {},
            .directory = -1};
  alone = LockResult::kLocked;
  return kOk;
}

// Renamed and removed by the name, as on POSIX: the DOS layer has found it holds the file.
Error MemoryDisk::renameOpen(int handle, const std::string& from, const std::string& to,
                             bool replacing) {
  if (handles_.count(handle) == 0) return powered() ? kFileNotOpen : kDriveNotReady;
  return replacing ? renameReplacing(from, to) : renameNoReplace(from, to);
}

Error MemoryDisk::removeOpen(int handle, const std::string& entry) {
  if (handles_.count(handle) == 0) return powered() ? kFileNotOpen : kDriveNotReady;
  return removeEntry(entry);
}

Error MemoryDisk::move(const std::string& from, const std::string& to) {
  if (from == to) return kOk;
  if (const auto replaced = entries_.find(to); replaced != entries_.end()) {
    touch(inodes_[replaced->second], false);
  }
  change({.from = from, .to = to, .inode = static_cast<int64_t>(entries_.at(from))});
  return kOk;
}

Error MemoryDisk::syncDirectory(const std::string&) {
  if (!powered()) return kDriveNotReady;
  durable_ = entries_;
  pending_.clear();
  return kOk;
}

LockResult MemoryDisk::lockDirectory(intptr_t& held) {
  if (!powered()) return LockResult::kUnsupported;
  held = 1;
  return LockResult::kLocked;
}

void MemoryDisk::unlockDirectory(intptr_t) {}

}  // namespace dos
