// The system's own back end of the DOS files: one declaration, defined by each system in its
// folder (posix/, windows/).
#pragma once

#include "platform/dos/file_system.h"

namespace dos {

class SystemFileSystem final : public FileSystem {
 public:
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
};

}  // namespace dos
