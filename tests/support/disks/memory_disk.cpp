#include "tests/support/disks/memory_disk.h"

#include <algorithm>
#include <cstring>

namespace dos {
namespace {

constexpr uint32_t kNewFileMode = 0600;
constexpr uint32_t kCreationMode = 0644;
constexpr uint32_t kLinkMode = 0777;
constexpr uint64_t kBoardDevice = 1;
// As many links as the kernel follows in one path.
constexpr int kMostLinks = 40;
// What an Image holds for a link, before its target: no file of a test begins so.
constexpr char kLinkMark[] = "\0symbolic link to ";
constexpr size_t kLinkMarkSize = sizeof kLinkMark - 1;

// A directory's path without a leading "./" or a trailing "/"; "." for the current one.
std::string plainDirectory(std::string path) {
  while (path.size() > 2 && path.compare(0, 2, "./") == 0) path.erase(0, 2);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path.empty() ? "." : path;
}

// Which of n pending changes a cut keeps, each choice a mask: every subset up to `exact` changes,
// beyond that every first part, every subset losing at most two and every one keeping at most
// two (memory_disk.h says why).
std::vector<std::vector<bool>> keptSubsets(size_t n, size_t exact) {
  std::set<std::vector<bool>> chosen;
  if (n <= exact) {
    for (size_t bits = 0; bits < (size_t{1} << n); ++bits) {
      std::vector<bool> kept(n);
      for (size_t i = 0; i < n; ++i) kept[i] = ((bits >> i) & 1) != 0;
      chosen.insert(std::move(kept));
    }
  } else {
    for (size_t first = 0; first <= n; ++first) {
      std::vector<bool> kept(n, false);
      std::fill(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(first), true);
      chosen.insert(std::move(kept));
    }
    for (const bool flipped : {false, true}) {
      // `flipped`: at most two kept, else at most two lost.
      for (size_t i = 0; i <= n; ++i) {
        for (size_t j = i; j <= n; ++j) {
          std::vector<bool> kept(n, !flipped);
          if (i < n) kept[i] = flipped;
          if (j < n) kept[j] = flipped;
          chosen.insert(std::move(kept));
        }
      }
    }
  }
  return {chosen.begin(), chosen.end()};
}

template <typename Change, typename Entries>
void applyChange(const Change& change, Entries& entries) {
  if (!change.from.empty()) entries.erase(change.from);
  if (change.node) {
    entries[change.to] = *change.node;
  } else {
    entries.erase(change.to);
  }
}

// What a disk takes past its cache: whole blocks at a block, to or from memory aligned to one. It
// refuses anything else (EINVAL), which the DOS layer must never ask of it.
bool wholeBlocks(const uint8_t* data, size_t size, uint64_t offset) {
  return offset % kDirectBlock == 0 && size % kDirectBlock == 0 &&
         reinterpret_cast<uintptr_t>(data) % kDirectBlock == 0;
}

}  // namespace

std::string MemoryDisk::linkTo(const std::string& target) {
  return std::string(kLinkMark, kLinkMarkSize) + target;
}

std::optional<std::string> MemoryDisk::linkTarget(const std::string& held) {
  if (held.compare(0, kLinkMarkSize, kLinkMark, kLinkMarkSize) != 0) return std::nullopt;
  return held.substr(kLinkMarkSize);
}

std::string MemoryDisk::endOfLink(const std::string& link, const std::string& target) {
  const std::string directory = placeOf(link).directory;
  if (target.empty() || target.front() == '/' || directory == ".") return target;
  return pathOf({.directory = directory, .name = target});
}

MemoryDisk::Place MemoryDisk::placeOf(const std::string& path) {
  std::string plain = path;
  while (plain.size() > 2 && plain.compare(0, 2, "./") == 0) plain.erase(0, 2);
  const size_t slash = plain.find_last_of('/');
  if (slash == std::string::npos) return {.directory = ".", .name = plain};
  return {.directory = slash == 0 ? "/" : plainDirectory(plain.substr(0, slash)),
          .name = plain.substr(slash + 1)};
}

std::string MemoryDisk::pathOf(const Place& place) {
  if (place.directory == ".") return place.name;
  if (place.directory == "/") return "/" + place.name;
  return place.directory + "/" + place.name;
}

MemoryDisk::MemoryDisk() {
  directories_["."].device = kBoardDevice;
}

void MemoryDisk::addDirectory(const std::string& path) {
  Directory directory;
  directory.device = kBoardDevice;
  directories_.try_emplace(plainDirectory(path), std::move(directory));
}

void MemoryDisk::mount(const std::string& path) {
  Directory directory;
  directory.device = nextDevice_++;
  directories_[plainDirectory(path)] = std::move(directory);
}

void MemoryDisk::put(const std::string& path, const std::string& bytes) {
  const Place place = placeOf(path);
  addDirectory(place.directory);
  Directory& directory = directories_.at(place.directory);
  const Node node{.inode = addInode(bytes, kCreationMode, directory.device), .link = {}};
  directory.entries[place.name] = directory.durable[place.name] = node;
}

void MemoryDisk::putLink(const std::string& path, const std::string& target) {
  const Place place = placeOf(path);
  addDirectory(place.directory);
  Directory& directory = directories_.at(place.directory);
  directory.entries[place.name] = directory.durable[place.name] = Node{.inode = 0, .link = target};
}

void MemoryDisk::holdOpenElsewhere(const std::string& path) {
  heldElsewhere_.insert(nodeAt(placeOf(path))->inode);
}

void MemoryDisk::writeElsewhere(const std::string& path, size_t offset, const std::string& bytes,
                                bool keepModifiedTime) {
  Inode& inode = inodes_[nodeAt(placeOf(path))->inode];
  if (inode.data.size() < offset + bytes.size()) inode.data.resize(offset + bytes.size(), '\0');
  inode.data.replace(offset, bytes.size(), bytes);
  inode.synced = inode.data;
  const int64_t modified = inode.identity.modifiedNs;
  touch(inode, true);
  if (keepModifiedTime) inode.identity.modifiedNs = modified;
}

MemoryDisk::Image MemoryDisk::now() const {
  Image image;
  for (const auto& [path, directory] : directories_) {
    for (const auto& [name, node] : directory.entries) {
      image[pathOf({.directory = path, .name = name})] =
          node.link.empty() ? inodes_[node.inode].data : linkTo(node.link);
    }
  }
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

std::vector<MemoryDisk::Entries> MemoryDisk::directoryAfterCut(const Directory& directory) const {
  std::set<Entries> states;
  for (const std::vector<bool>& kept : keptSubsets(directory.pending.size(), kExactChanges)) {
    Entries entries = directory.durable;
    for (size_t i = 0; i < kept.size(); ++i) {
      if (kept[i]) applyChange(directory.pending[i], entries);
    }
    states.insert(std::move(entries));
  }
  return {states.begin(), states.end()};
}

std::vector<MemoryDisk::Directories> MemoryDisk::deviceAfterCut(uint64_t device) const {
  std::vector<Directories> states(1);
  if (anyOrder_) {
    // Each directory on its own: every way of each with every way of the others.
    for (const auto& [path, directory] : directories_) {
      if (directory.device != device) continue;
      std::vector<Directories> with;
      for (const Entries& entries : directoryAfterCut(directory)) {
        for (Directories state : states) {
          state[path] = entries;
          with.push_back(std::move(state));
        }
      }
      states = std::move(with);
    }
    return states;
  }
  // The device's changes in the order they were made, some first part of them kept.
  std::vector<std::pair<const EntryChange*, std::string>> changes;
  Directories durable;
  for (const auto& [path, directory] : directories_) {
    if (directory.device != device) continue;
    durable[path] = directory.durable;
    for (const EntryChange& change : directory.pending) changes.emplace_back(&change, path);
  }
  std::sort(changes.begin(), changes.end(),
            [](const auto& a, const auto& b) { return a.first->order < b.first->order; });
  states = {durable};
  for (const auto& [change, path] : changes) {
    applyChange(*change, durable[path]);
    states.push_back(durable);
  }
  return states;
}

std::vector<MemoryDisk::Image> MemoryDisk::statesAfterPowerCut() const {
  std::set<uint64_t> devices;
  for (const auto& entry : directories_) devices.insert(entry.second.device);
  // Each mount on its own: every way of each with every way of the others.
  std::vector<Directories> disks(1);
  for (const uint64_t device : devices) {
    std::vector<Directories> with;
    for (const Directories& ways : deviceAfterCut(device)) {
      for (Directories disk : disks) {
        disk.insert(ways.begin(), ways.end());
        with.push_back(std::move(disk));
      }
    }
    disks = std::move(with);
  }
  std::set<Image> states;
  std::vector<Image> ordered;
  for (const Directories& disk : disks) {
    for (DataKept data : {DataKept::kNone, DataKept::kAll, DataKept::kEveryOtherBlock}) {
      Image image;
      for (const auto& [path, entries] : disk) {
        for (const auto& [name, node] : entries) {
          image[pathOf({.directory = path, .name = name})] =
              node.link.empty() ? contentAfterCut(inodes_[node.inode], data) : linkTo(node.link);
        }
      }
      if (states.insert(image).second) ordered.push_back(std::move(image));
    }
  }
  return ordered;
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

MemoryDisk::Directory* MemoryDisk::directoryOf(const Place& place) {
  const auto found = directories_.find(place.directory);
  return found == directories_.end() ? nullptr : &found->second;
}

const MemoryDisk::Node* MemoryDisk::nodeAt(const Place& place) const {
  const auto directory = directories_.find(place.directory);
  if (directory == directories_.end()) return nullptr;
  const auto found = directory->second.entries.find(place.name);
  return found == directory->second.entries.end() ? nullptr : &found->second;
}

Error MemoryDisk::followLinks(const std::string& path, Place& end, size_t& inode) const {
  Place place = placeOf(path);
  for (int links = 0; links <= kMostLinks; ++links) {
    if (directories_.count(place.directory) == 0) return kPathNotFound;
    const Node* node = nodeAt(place);
    if (node == nullptr) return kFileNotFound;
    if (node->link.empty()) {
      end = place;
      inode = node->inode;
      return kOk;
    }
    place = placeOf(endOfLink(pathOf(place), node->link));
  }
  return kPathNotFound;
}

void MemoryDisk::change(const std::string& directory, EntryChange entryChange) {
  Directory& changed = directories_.at(directory);
  applyChange(entryChange, changed.entries);
  entryChange.order = changes_++;
  changed.pending.push_back(std::move(entryChange));
}

void MemoryDisk::touch(Inode& inode, bool data) {
  if (data) inode.identity.modifiedNs = clock_;
  inode.identity.changedNs = clock_;
  inode.identity.size = inode.data.size();
  ++clock_;
}

Error MemoryDisk::listDirectory(const std::function<void(std::string_view name)>& each) {
  if (!powered()) return kDriveNotReady;
  std::set<std::string> names;
  for (const auto& entry : directories_.at(".").entries) names.insert(entry.first);
  for (const auto& entry : directories_) {
    if (entry.first != "." && entry.first.find('/') == std::string::npos) {
      names.insert(entry.first);
    }
  }
  for (const std::string& name : names) each(name);
  return kOk;
}

Error MemoryDisk::lookUp(const std::string& entry, bool follow, EntryStatus& status) {
  if (!powered()) return kDriveNotReady;
  if (directories_.count(plainDirectory(entry)) != 0) {
    status = {.kind = EntryKind::kDirectory, .identity = {}};
    return kOk;
  }
  const Place place = placeOf(entry);
  if (directoryOf(place) == nullptr) return kPathNotFound;
  const Node* node = nodeAt(place);
  if (node == nullptr) return kFileNotFound;
  if (!node->link.empty() && !follow) {
    status = {.kind = EntryKind::kLink, .identity = {}};
    status.identity.mode = kLinkMode;
    return kOk;
  }
  Place end;
  size_t inode = 0;
  if (const Error e = followLinks(entry, end, inode); e != kOk) return e;
  status = {.kind = EntryKind::kRegular, .identity = inodes_[inode].identity};
  return kOk;
}

Error MemoryDisk::openFound(const std::string& entry, bool writing, OpenedFile& opened) {
  Place end;
  size_t inode = 0;
  if (const Error e = followLinks(entry, end, inode); e != kOk) return e;
  const bool throughLink = !nodeAt(placeOf(entry))->link.empty();
  handles_[nextHandle_] = {inode, writing};
  opened = {.handle = nextHandle_++,
            .identity = inodes_[inode].identity,
            .throughLink = throughLink,
            .reached = throughLink ? pathOf(end) : std::string(),
            .directory = -1};
  return kOk;
}

Error MemoryDisk::openRegular(const std::string& entry, bool writing, OpenedFile& opened) {
  if (!powered()) return kDriveNotReady;
  return openFound(entry, writing, opened);
}

size_t MemoryDisk::addInode(const std::string& bytes, uint32_t mode, uint64_t device) {
  Inode inode;
  inode.data = inode.synced = bytes;
  inode.identity = {.device = device,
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

size_t MemoryDisk::newInode(int& handle, uint64_t device) {
  const size_t inode = addInode({}, kNewFileMode, device);
  handle = nextHandle_++;
  handles_[handle] = {inode, true};
  return inode;
}

Error MemoryDisk::createUnnamed(OpenedFile& opened) {
  if (!powered()) return kDriveNotReady;
  if (!unnamedFiles_) return kAccessDenied;
  const size_t inode = newInode(opened.handle, directories_.at(".").device);
  opened.identity = inodes_[inode].identity;
  opened.throughLink = false;
  return kOk;
}

Error MemoryDisk::createExclusive(const std::string& entry, OpenedFile& opened) {
  if (!powered()) return kDriveNotReady;
  const Place place = placeOf(entry);
  const Directory* directory = directoryOf(place);
  if (directory == nullptr) return kPathNotFound;
  if (nodeAt(place) != nullptr) return kAccessDenied;
  const size_t inode = newInode(opened.handle, directory->device);
  opened.identity = inodes_[inode].identity;
  opened.throughLink = false;
  change(place.directory, {.from = {}, .to = place.name, .node = Node{.inode = inode, .link = {}}});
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
  const Place place = placeOf(entry);
  const Directory* directory = directoryOf(place);
  if (directory == nullptr) return kPathNotFound;
  if (nodeAt(place) != nullptr) return kAccessDenied;
  // A link to another mount: EXDEV.
  if (inodes_[open->second.first].identity.device != directory->device) return kAccessDenied;
  change(place.directory,
         {.from = {}, .to = place.name, .node = Node{.inode = open->second.first, .link = {}}});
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
  if (pastCache_.count(handle) != 0 && !wholeBlocks(data, size, at)) return kDeviceError;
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
  if (pastCache_.count(handle) != 0 && !wholeBlocks(bytes.data(), bytes.size(), offset)) {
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

bool MemoryDisk::inCache(int, uint64_t, size_t) {
  return !nothingCached_;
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
  const Place place = placeOf(entry);
  if (directoryOf(place) == nullptr) return kPathNotFound;
  const Node* node = nodeAt(place);
  if (node == nullptr) return kFileNotFound;
  if (node->link.empty()) touch(inodes_[node->inode], false);
  change(place.directory, {.from = {}, .to = place.name, .node = std::nullopt});
  return kOk;
}

Error MemoryDisk::renameNoReplace(const std::string& from, const std::string& to) {
  if (!powered()) return kDriveNotReady;
  return rename(from, to, false);
}

Error MemoryDisk::renameReplacing(const std::string& from, const std::string& to) {
  if (!powered()) return kDriveNotReady;
  return rename(from, to, true);
}

Error MemoryDisk::fileItself(const std::string& entry, const Node*& node) {
  const Place place = placeOf(entry);
  if (directoryOf(place) == nullptr) return kPathNotFound;
  node = nodeAt(place);
  if (node == nullptr) return kFileNotFound;
  return node->link.empty() ? kOk : kAccessDenied;
}

Error MemoryDisk::openAlone(const std::string& entry, OpenedFile& opened, LockResult& alone) {
  if (!powered()) return kDriveNotReady;
  const Node* node = nullptr;
  if (const Error e = fileItself(entry, node); e != kOk) return e;
  if (heldElsewhere_.count(node->inode) != 0) {
    alone = LockResult::kHeldElsewhere;
    return kOk;
  }
  alone = LockResult::kLocked;
  return openFound(entry, false, opened);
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

Error MemoryDisk::rename(const std::string& from, const std::string& to, bool replacing) {
  const Place source = placeOf(from);
  const Place target = placeOf(to);
  const Directory* sourceDirectory = directoryOf(source);
  const Directory* targetDirectory = directoryOf(target);
  if (sourceDirectory == nullptr || targetDirectory == nullptr) return kPathNotFound;
  const Node* moved = nodeAt(source);
  if (moved == nullptr) return kFileNotFound;
  const Node* replaced = nodeAt(target);
  if (replaced != nullptr && !replacing) return kAccessDenied;
  // From one mount to another: EXDEV, nothing changed.
  if (sourceDirectory->device != targetDirectory->device) return kAccessDenied;
  if (source.directory == target.directory && source.name == target.name) return kOk;
  if (replaced != nullptr && replaced->link.empty()) touch(inodes_[replaced->inode], false);
  const Node node = *moved;
  if (source.directory == target.directory) {
    change(source.directory, {.from = source.name, .to = target.name, .node = node});
  } else {
    change(source.directory, {.from = {}, .to = source.name, .node = std::nullopt});
    change(target.directory, {.from = {}, .to = target.name, .node = node});
  }
  return kOk;
}

// A file another process holds open (holdOpenElsewhere) is held as a program holds it that does
// not share its deletion.
Error MemoryDisk::checkRemovable(const std::string& entry) {
  if (!powered()) return kDriveNotReady;
  const Node* node = nullptr;
  if (const Error e = fileItself(entry, node); e != kOk) return e;
  return heldElsewhere_.count(node->inode) != 0 ? kFileInUse : kOk;
}

Error MemoryDisk::syncDirectory(const std::string& path) {
  if (!powered()) return kDriveNotReady;
  const auto found = directories_.find(plainDirectory(path));
  if (found == directories_.end()) return kFileNotFound;
  found->second.durable = found->second.entries;
  found->second.pending.clear();
  return kOk;
}

LockResult MemoryDisk::lockDirectory(intptr_t& held) {
  if (!powered()) return LockResult::kUnsupported;
  held = 1;
  return LockResult::kLocked;
}

void MemoryDisk::unlockDirectory(intptr_t) {}

}  // namespace dos
