// A file system for tests that passes every primitive on to another one, counts them, and fails
// the N-th with a chosen error: the primitive is not done then, except that a failing close still
// lets the handle go, as a close does whatever it reports.
//
//   dos::FaultyFileSystem faulty(dos::systemFileSystem());
//   faulty.failAt(7, dos::kDiskFull);       // the 7th primitive from now on fails
//   dos::UseFileSystem use(faulty);
//   ... run ...
//   faulty.calls();                         // how many primitives were asked for
//
// Instead of a failure, or beside it, another process's act: `actAt(9, [] { ... })` does it just
// before the 9th primitive is passed on (another run that replaces a file of the board).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/file_system.h"

namespace dos {

class FaultyFileSystem final : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& under) : under_(under) {}

  // The primitive numbered `call` (counting from 1 over all of them) fails with `error`; 0 fails
  // none.
  void failAt(size_t call, Error error) {
    failAt_ = call;
    error_ = error;
  }
  // Calls `action` just before the primitive numbered `call` is passed on; 0 never.
  void actAt(size_t call, std::function<void()> action) {
    actAt_ = call;
    action_ = std::move(action);
  }
  size_t calls() const { return names_.size(); }
  // The primitives asked for, in order, by name ("writeAt").
  const std::vector<std::string>& names() const { return names_; }
  // True once the chosen primitive has failed.
  bool failed() const { return failAt_ != 0 && names_.size() >= failAt_; }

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
  // Counts the primitive; true when it is the one to fail.
  bool failsNow(const char* name);

  FileSystem& under_;
  size_t failAt_ = 0;
  Error error_ = kOk;
  size_t actAt_ = 0;
  std::function<void()> action_;
  std::vector<std::string> names_;
};

}  // namespace dos
