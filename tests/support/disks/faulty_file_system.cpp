#include "tests/support/disks/faulty_file_system.h"

namespace dos {

bool FaultyFileSystem::failsNow(const char* name) {
  names_.emplace_back(name);
  if (names_.size() == actAt_ && action_) action_();
  return names_.size() == failAt_;
}

Error FaultyFileSystem::listDirectory(const std::function<void(std::string_view name)>& each) {
  return failsNow("listDirectory") ? error_ : under_.listDirectory(each);
}

Error FaultyFileSystem::lookUp(const std::string& entry, bool follow, EntryStatus& status) {
  return failsNow("lookUp") ? error_ : under_.lookUp(entry, follow, status);
}

Error FaultyFileSystem::openRegular(const std::string& entry, bool writing, OpenedFile& opened) {
  return failsNow("openRegular") ? error_ : under_.openRegular(entry, writing, opened);
}

Error FaultyFileSystem::createExclusive(const std::string& entry, OpenedFile& opened) {
  return failsNow("createExclusive") ? error_ : under_.createExclusive(entry, opened);
}

Error FaultyFileSystem::createPinned(const std::string& entry, OpenedFile& opened) {
  return failsNow("createPinned") ? error_ : under_.createPinned(entry, opened);
}

Error FaultyFileSystem::createUnnamed(OpenedFile& opened) {
  return failsNow("createUnnamed") ? error_ : under_.createUnnamed(opened);
}

Error FaultyFileSystem::linkUnnamed(int handle, const std::string& entry) {
  return failsNow("linkUnnamed") ? error_ : under_.linkUnnamed(handle, entry);
}

Error FaultyFileSystem::status(int handle, FileIdentity& identity) {
  return failsNow("status") ? error_ : under_.status(handle, identity);
}

Error FaultyFileSystem::readAt(int handle, uint8_t* data, size_t size, uint64_t offset,
                               size_t& got) {
  return failsNow("readAt") ? error_ : under_.readAt(handle, data, size, offset, got);
}

Error FaultyFileSystem::writeAt(int handle, std::span<const uint8_t> bytes, uint64_t offset,
                                size_t& written) {
  return failsNow("writeAt") ? error_ : under_.writeAt(handle, bytes, offset, written);
}

Error FaultyFileSystem::setSize(int handle, uint64_t size) {
  return failsNow("setSize") ? error_ : under_.setSize(handle, size);
}

bool FaultyFileSystem::reserve(int handle, uint64_t from, uint64_t length) {
  return !failsNow("reserve") && under_.reserve(handle, from, length);
}

// A probe that fails cannot tell: the file is read through the cache.
bool FaultyFileSystem::inCache(int handle, uint64_t offset, size_t length) {
  return failsNow("inCache") || under_.inCache(handle, offset, length);
}

bool FaultyFileSystem::bypassCache(int handle, bool direct) {
  return !failsNow("bypassCache") && under_.bypassCache(handle, direct);
}

Error FaultyFileSystem::syncFile(int handle) {
  return failsNow("syncFile") ? error_ : under_.syncFile(handle);
}

Error FaultyFileSystem::close(int handle) {
  const Error closed = under_.close(handle);
  return failsNow("close") ? error_ : closed;
}

Error FaultyFileSystem::giveOwnerAndMode(int handle, const FileIdentity& model) {
  return failsNow("giveOwnerAndMode") ? error_ : under_.giveOwnerAndMode(handle, model);
}

Error FaultyFileSystem::giveCreationMode(int handle) {
  return failsNow("giveCreationMode") ? error_ : under_.giveCreationMode(handle);
}

Error FaultyFileSystem::copyKeptAttributes(const std::string& from, const std::string& to) {
  return failsNow("copyKeptAttributes") ? error_ : under_.copyKeptAttributes(from, to);
}

Error FaultyFileSystem::removeEntry(const std::string& entry) {
  return failsNow("removeEntry") ? error_ : under_.removeEntry(entry);
}

Error FaultyFileSystem::renameNoReplace(const std::string& from, const std::string& to) {
  return failsNow("renameNoReplace") ? error_ : under_.renameNoReplace(from, to);
}

Error FaultyFileSystem::renameReplacing(const std::string& from, const std::string& to) {
  return failsNow("renameReplacing") ? error_ : under_.renameReplacing(from, to);
}

Error FaultyFileSystem::openAlone(const std::string& entry, OpenedFile& opened, LockResult& alone) {
  return failsNow("openAlone") ? error_ : under_.openAlone(entry, opened, alone);
}

Error FaultyFileSystem::renameOpen(int handle, const std::string& from, const std::string& to,
                                   bool replacing) {
  return failsNow("renameOpen") ? error_ : under_.renameOpen(handle, from, to, replacing);
}

Error FaultyFileSystem::removeOpen(int handle, const std::string& entry) {
  return failsNow("removeOpen") ? error_ : under_.removeOpen(handle, entry);
}

Error FaultyFileSystem::checkRemovable(const std::string& entry) {
  return failsNow("checkRemovable") ? error_ : under_.checkRemovable(entry);
}

Error FaultyFileSystem::syncDirectory(const std::string& directory) {
  return failsNow("syncDirectory") ? error_ : under_.syncDirectory(directory);
}

// A lock that cannot be taken is one the file system does not give.
LockResult FaultyFileSystem::lockDirectory(intptr_t& held) {
  return failsNow("lockDirectory") ? LockResult::kUnsupported : under_.lockDirectory(held);
}

void FaultyFileSystem::unlockDirectory(intptr_t held) {
  under_.unlockDirectory(held);
}

}  // namespace dos
