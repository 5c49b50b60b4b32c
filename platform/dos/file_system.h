// What the DOS files ask of the operating system: the primitives only, each returning its error
// as the DOS number. Every DOS rule (names matched without regard to case, the kinds of file
// refused, read-only files, fresh temporaries, renames that never replace) is written once above
// them, in dos_file_system.cpp and file_replacement.cpp, for every system.
//
// Each system has its back end, which the programs use: SystemFileSystem, declared once in
// system_file_system.h and defined in the system's folder (open_files.cpp and
// directory_entries.cpp). A test may put another in its place for a while (UseFileSystem): one
// that fails a chosen primitive, or a disk held in memory that can lose power.
//
// Entries are names in the current directory or paths to it; a handle is a small number the back
// end gave, closed only through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos/directory_lock.h"
#include "platform/dos/dos_file.h"

namespace dos {

enum class EntryKind { kRegular, kDirectory, kLink, kOther };

// What an entry is: its kind, and for a regular file what identifies it. Looked up without
// following a link, only the kind and the permission bits are known.
struct EntryStatus {
  EntryKind kind = EntryKind::kOther;
  FileIdentity identity;
};

// An open file as the system gave it.
struct OpenedFile {
  int handle = -1;
  FileIdentity identity;
  bool throughLink = false;  // the entry is a symbolic link to the file opened
  // For a file reached through a link: the path that reaches this very file again, and the
  // handle (-1 for none) that keeps that path meaning the directory found at the open, whatever
  // the names on the way mean later; closed with close().
  std::string reached;
  int directory = -1;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Calls `each` with every entry of the current directory.
  virtual Error listDirectory(const std::function<void(std::string_view name)>& each) = 0;
  // The entry, a symbolic link followed (`follow`) or looked at itself. Missing: 2.
  virtual Error lookUp(const std::string& entry, bool follow, EntryStatus& status) = 0;
  // Opens an existing regular file, for writing too with `writing`, without ever opening anything
  // else (a device, a FIFO, a directory, a link along a way not to be trusted: 5). Missing: 2.
  virtual Error openRegular(const std::string& entry, bool writing, OpenedFile& opened) = 0;
  // Creates a new regular file, readable and writable by its owner alone, never through a link:
  // an entry present under the name, whatever it is, fails (5).
  virtual Error createExclusive(const std::string& entry, OpenedFile& opened) = 0;
  // Creates a new file as createExclusive does, which no other process may erase or rename while
  // this handle is open, where the system can refuse it (Windows); elsewhere createExclusive.
  virtual Error createPinned(const std::string& entry, OpenedFile& opened) = 0;
  // Creates a file in the current directory that has no name until linkUnnamed gives it one, and
  // lives only while it is open. 5 where the file system has no such files.
  virtual Error createUnnamed(OpenedFile& opened) = 0;
  // Gives the open unnamed file the free name (taken: 5).
  virtual Error linkUnnamed(int handle, const std::string& entry) = 0;
  // The open file's identity now.
  virtual Error status(int handle, FileIdentity& identity) = 0;
  // Reads up to `size` bytes at `offset` into `data`; `got` is 0 at the end of the file.
  virtual Error readAt(int handle, uint8_t* data, size_t size, uint64_t offset, size_t& got) = 0;
  // Writes some of the bytes at `offset`, `written` of them (0 for a disk that takes no more).
  virtual Error writeAt(int handle, std::span<const uint8_t> bytes, uint64_t offset,
                        size_t& written) = 0;
  // Gives the file this size, cutting or extending it.
  virtual Error setSize(int handle, uint64_t size) = 0;
  // Asks for disk space from `from` on, without changing the size; true when it was given.
  virtual bool reserve(int handle, uint64_t from, uint64_t length) = 0;
  // Makes the file's reads and writes go between the program's memory and the disk, past the
  // system's cache (`direct`), or through it again; true when the file system takes the change.
  // While they go past it, each write is of whole blocks of kDirectBlock bytes, and each read and
  // write at an offset and to or from memory aligned to it. A file system that takes the change
  // and then refuses such a read or write has it made through the cache all the same.
  virtual bool bypassCache(int handle, bool direct) = 0;
  // False when the system's cache holds less than half of the file's `length` bytes from
  // `offset`: reading them through it would make cache pages first. True where it cannot tell.
  virtual bool inCache(int handle, uint64_t offset, size_t length) = 0;
  // Waits until the file's data is on the disk.
  virtual Error syncFile(int handle) = 0;
  // Closes the handle; it is gone after this whatever is reported.
  virtual Error close(int handle) = 0;
  // Gives the open file the owner, group and permission bits of `model`, as far as this process
  // may give them; kOwnerNotKept where what it cannot give leaves `model`'s owner or group with
  // less access than they had.
  virtual Error giveOwnerAndMode(int handle, const FileIdentity& model) = 0;
  // Gives the open file the permission bits an ordinary creation gives.
  virtual Error giveCreationMode(int handle) = 0;
  // Gives the file `to` what else the system keeps of the file `from` beyond its owner and mode
  // (on Windows the attributes and the security descriptor).
  virtual Error copyKeptAttributes(const std::string& from, const std::string& to) = 0;
  // Removes the entry: a link as a link, never its target.
  virtual Error removeEntry(const std::string& entry) = 0;
  // Renames without ever replacing a file present under the new name (5).
  virtual Error renameNoReplace(const std::string& from, const std::string& to) = 0;
  // Renames in one step, replacing what is present under the new name.
  virtual Error renameReplacing(const std::string& from, const std::string& to) = 0;
  // Opens the regular file of the entry (a link is not followed: 5) so that no other process has
  // it open while the handle lives: on Linux with a write lease, which makes another process's
  // open of it wait until the handle is closed; on Windows sharing nothing, with the right to
  // rename and remove it by the handle. `alone`: kLocked (opened), kHeldElsewhere (another process
  // has it open: nothing opened), kUnsupported (that cannot be told here: opened all the same).
  virtual Error openAlone(const std::string& entry, OpenedFile& opened, LockResult& alone) = 0;
  // Renames the open file, whose entry is `from`, to `to`, a present file of the new name replaced
  // only when `replacing` (otherwise 5): on Windows by the handle itself, so that the rename acts
  // on this very file; elsewhere by the name, which the caller has just found to hold the file.
  // Like every change of an entry, it is put on the disk by syncDirectory.
  virtual Error renameOpen(int handle, const std::string& from, const std::string& to,
                           bool replacing) = 0;
  // Removes the entry of the open file: on Windows by the handle (the name goes once it is
  // closed); elsewhere by the name, which the caller has just found to hold the file.
  virtual Error removeOpen(int handle, const std::string& entry) = 0;
  // Tells whether the entry, a regular file the DOS layer has just found there, could be removed
  // or replaced by a rename now: kFileInUse where another process has it open without sharing its
  // deletion (Windows: an open for deletion that shares reading, writing and deletion meets a
  // sharing violation; this cannot be told elsewhere, where it is kOk). Nothing is changed.
  virtual Error checkRemovable(const std::string& entry) = 0;
  // Waits until the entries of the directory are on the disk (on Windows as far as its
  // documentation promises that: docs/DEVELOPING.md).
  virtual Error syncDirectory(const std::string& directory) = 0;
  // Takes the lock on the current directory without waiting; `held` is what holds it. A
  // directory that cannot be opened for it is kDirectoryClosed, kUnsupported only a file system
  // known to take no such locks.
  virtual LockResult lockDirectory(intptr_t& held) = 0;
  virtual void unlockDirectory(intptr_t held) = 0;
};

// The file system the DOS files use now: the system's own unless a test put another in place.
FileSystem& fileSystem();
// The system's own back end.
FileSystem& systemFileSystem();

// Puts `used` in place of the file system while it lives. Files opened meanwhile are to be
// closed before it goes.
class UseFileSystem {
 public:
  explicit UseFileSystem(FileSystem& used);
  ~UseFileSystem();
  UseFileSystem(const UseFileSystem&) = delete;
  UseFileSystem& operator=(const UseFileSystem&) = delete;

 private:
  FileSystem* previous_;
};

// Calls `each` with the name of every entry of the current directory. An unreadable directory
// lists nothing.
void listDirectory(const std::function<void(std::string_view name)>& each);
// True when the current directory has an entry of this exact name (a dangling link included).
bool entryExists(std::string_view name);

}  // namespace dos
