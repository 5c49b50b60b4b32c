// Files with the semantics of MS-DOS, in the current directory.
//
// Names are 8.3 and matched without regard to ASCII case: opening resolves the name against the
// directory's entries (the exact spelling wins, else the first match in byte order); creating over
// a name that exists in another case reuses that entry and its spelling. A file without any write
// permission bit is read-only for everyone, root included. A rename never replaces its target.
// Only regular files are opened: a directory, FIFO, device or socket of the name is refused with 5,
// and finding that out never waits on it. Every operation returns a DOS error number, 0 for
// success.
//
// The buffers live in dos_file.cpp, the rules of opening, creating, erasing and renaming in
// dos_file_system.cpp and the runtime error line in dos_errors.cpp, all over the primitives of
// file_system.h, which each system's folder (posix/, windows/) provides.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos/lock_result.h"

namespace dos {

using Error = int;
inline constexpr Error kOk = 0;
inline constexpr Error kFileNotFound = 2;
inline constexpr Error kPathNotFound = 3;
inline constexpr Error kTooManyOpenFiles = 4;
inline constexpr Error kAccessDenied = 5;
inline constexpr Error kShortRead = 100;
inline constexpr Error kDiskFull = 101;
inline constexpr Error kFileNotOpen = 103;
inline constexpr Error kDriveNotReady = 152;
inline constexpr Error kSeekError = 156;
inline constexpr Error kDeviceError = 162;  // a device error without a closer DOS number
// Not DOS error numbers: what a board that other programs share may show. The programs stop on
// them with lines and exit codes of their own, never with the runtime error line.
inline constexpr Error kNotOwnFile = 1000;  // the name no longer holds the file this run made
inline constexpr Error kFileInUse = 1001;   // another program has the file open
// The new file cannot get the owner and group of the file it replaces, and would not give them the
// access they had (see copyOwnerAndMode).
inline constexpr Error kOwnerNotKept = 1002;

// True for an open's failure that means the file counts as missing: it is absent, its path is,
// or it is read-only or no regular file (5). Any other failure is one of the disk or the system.
inline bool countsAsMissing(Error error) {
  return error == kFileNotFound || error == kPathNotFound || error == kAccessDenied;
}

// What identifies a file on its disk, and what a change to it or to its attributes alters.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modifiedNs = 0;  // last change of the data
  int64_t changedNs = 0;   // last change of the data or of the attributes
  uint32_t owner = 0;
  uint32_t group = 0;
  uint32_t mode = 0;  // the permission bits
};

// True when both name the same file on the same disk (another name of it, a hard or symbolic
// link, included).
inline bool sameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode;
}
// True when `now` is the same file as `then`, of the same size, its data and attributes unchanged.
inline bool unchangedSince(const FileIdentity& now, const FileIdentity& then) {
  return sameFile(now, then) && now.size == then.size && now.modifiedNs == then.modifiedNs &&
         now.changedNs == then.changedNs;
}

// Closes a descriptor that no File owns any more, reporting nothing (each system's own call).
void releaseDescriptor(int fd);

// The descriptor a File owns: moved, not copied, so that only one File ever closes it, and closed
// when its File goes without having been closed (a run that stopped). Reads as the int it holds;
// -1 when there is none.
class Descriptor {
 public:
  Descriptor() = default;
  ~Descriptor() { reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : value_(other.take()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      reset();
      value_ = other.take();
    }
    return *this;
  }
  // Takes ownership of an open descriptor.
  Descriptor& operator=(int value) {
    reset();
    value_ = value;
    return *this;
  }
  operator int() const { return value_; }
  // Gives the descriptor up to the caller, who closes it.
  int take() {
    const int value = value_;
    value_ = -1;
    return value;
  }

 private:
  void reset() {
    if (value_ >= 0) releaseDescriptor(take());
  }
  int value_ = -1;
};

// The unit of a read or write past the system's cache (FileSystem::bypassCache): its length, its
// offset in the file and its place in memory are multiples of this.
inline constexpr size_t kDirectBlock = 4096;

// A file's buffer: bytes aligned to kDirectBlock, so that they can go past the system's cache as
// they are. Empty until it is given a size.
class BlockBuffer {
 public:
  uint8_t* data() const { return bytes_.get(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Gives the buffer `size` bytes, the first of those it held kept.
  void resize(size_t size) {
    Bytes grown(static_cast<uint8_t*>(::operator new (size, std::align_val_t{kDirectBlock})));
    std::copy_n(bytes_.get(), std::min(size, size_), grown.get());
    bytes_ = std::move(grown);
    size_ = size;
  }
  // Gives the memory back.
  void release() {
    bytes_.reset();
    size_ = 0;
  }

 private:
  struct Free {
    void operator()(uint8_t* bytes) const {
      ::operator delete (bytes, std::align_val_t{kDirectBlock});
    }
  };
  using Bytes = std::unique_ptr<uint8_t, Free>;
  Bytes bytes_;
  size_t size_ = 0;
};

// An open file with a read buffer and a write buffer. Records and lines go through the buffers,
// not one system call each; a write error may therefore surface at a later write, flush or close.
// Move-only: a copy would be a second owner of the descriptor.
struct File {
  Descriptor fd;
  std::string name;          // the name the program used, for messages ("USER.CTL")
  std::string entry;         // the directory entry actually opened
  FileIdentity identity;     // the file as it was when opened
  bool throughLink = false;  // the entry is a symbolic link to the file opened
  std::string reached;       // through a link: the path that reaches the file opened again
  Descriptor directory;      // what keeps `reached` in the directory found at the open, if any
  bool unnamed = false;      // made by createUnnamed and not linked yet: no entry
  BlockBuffer readBuffer;
  size_t readPos = 0;               // next unread byte in readBuffer
  size_t readEnd = 0;               // bytes held in readBuffer
  bool readsDirect = false;         // the reads go past the system's cache (see fill)
  bool bypassRefused = false;       // the file system would not read it past its cache
  BlockBuffer writeBuffer;          // allocated whole at the first write
  size_t writeHeld = 0;             // bytes waiting in writeBuffer
  bool writesDirect = false;        // the writes go past the system's cache (see flush)
  BlockBuffer directBuffer;         // full buffers gathered for one write past the cache
  size_t directHeld = 0;            // bytes waiting in directBuffer, before those in writeBuffer
  uint64_t position = 0;            // logical position of the next read or write
  uint64_t size = 0;                // file size in bytes as known to this process
  uint64_t reservedTo = 0;          // disk space was asked for up to here (see reserveSpace)
  bool reservedBeyondSize = false;  // blocks past `size` may be allocated, returned at close
};

// The directory entry in the current directory that the DOS name means, as the directory spells
// it: the entry of the exact spelling if there is one, else the first entry in byte order equal
// to it ignoring ASCII case, else the name itself. On a file system that ignores case itself the
// one entry that answers, spelled as it is ("user.ctl" for "USER.CTL").
std::string resolveName(std::string_view name);
// `name` in the case of `model`, letter by letter ("USER.OLX" like "user.ctl" is "user.olx"): the
// spelling a file takes that stands in for another one's entry.
std::string spelledLike(std::string_view name, std::string_view model);

// Opens an existing file for reading and writing. Missing: 2; read-only or a directory: 5.
[[nodiscard]] Error openExisting(File& file, std::string_view name);
// Opens an existing file for reading only (used where the program only tests for presence).
[[nodiscard]] Error openForReading(File& file, std::string_view name);
// Creates the file anew, readable and writable by its owner alone: an existing entry of the name
// is removed first (a symbolic link as a link, never its target), and the new file is made
// exclusively, never through a link. An existing read-only file or a directory: 5. A file of the
// name that another process has open is no leftover but another run's (or program's) file at
// work: kFileInUse, nothing removed; one of `runsOwn` (files this process has open itself) is not
// asked about. Where that cannot be told (leases refused), the file is removed as before.
[[nodiscard]] Error createFresh(File& file, std::string_view name,
                                std::span<const FileIdentity> runsOwn = {});
// Creates a file in the current directory that has no name yet, readable and writable by its
// owner alone: it lives only while it is open, so a process that ends before linkUnnamed leaves
// nothing of it, not the disk space reserved for it either. `name` is the name it is to be linked
// under, for messages. False where the file system has no such files (nothing is then made).
[[nodiscard]] bool createUnnamed(File& file, std::string_view name);
// Gives the open unnamed file the name, which must be free (taken: 5). The file stays open.
[[nodiscard]] Error linkUnnamed(File& file, std::string_view name);
// Gives the open file the owner, group and permission bits of `model`. An owner that this process
// may not give (only root may) is left as it is, the group and mode still given, as long as the
// file then still gives `model`'s owner and its group's members the reading and writing they had:
// kOwnerNotKept otherwise. A disk that keeps no owners loses nothing: it refuses the change as one
// it does not do (FAT through FUSE), or shows every file with the mount's owner and group (FAT
// and exFAT in the kernel, a Windows share), so that none is asked for. Another failure: its
// error number.
[[nodiscard]] Error copyOwnerAndMode(File& file, const FileIdentity& model);
// Gives the file `to` what else the system keeps of the file `from` (both in the current
// directory, both regular files) beyond its owner and mode, so that a file put in the other's
// place keeps it: on Windows the attributes (hidden, system, archive) and the security
// descriptor (owner, group, access list). Nothing elsewhere. A failure: its error number.
[[nodiscard]] Error copyKeptAttributes(std::string_view from, std::string_view to);
// Gives the open file the permission bits an ordinary creation gives: 0666 less the umask.
[[nodiscard]] Error applyCreationMode(File& file);
// Takes the open file's identity and size anew, as if it were opened now (nothing read or written
// since). A failure: its error number.
[[nodiscard]] Error refreshIdentity(File& file);
// The identity of the file the DOS name means now, following a symbolic link. Missing: 2.
[[nodiscard]] Error identityOf(std::string_view name, FileIdentity& identity);
// The path of the file the open File reached: its entry, or for one reached through a symbolic
// link the path that leads to the file the link pointed to at the open, as long as `directory`
// is held.
std::string pathReached(const File& file);

// Reads exactly out.size() bytes. Fewer bytes left in the file: 100 (position unchanged).
[[nodiscard]] Error readExact(File& file, std::span<uint8_t> out);
// Reads exactly `count` bytes and points `bytes` at them in the read buffer, where they stay until
// the next operation on the file; nothing is copied. Fewer bytes left: 100 (position unchanged).
[[nodiscard]] inline Error readInPlace(File& file, size_t count, std::span<const uint8_t>& bytes);
// readInPlace when the bytes may not be held yet: it refills the buffer or reports the error.
[[nodiscard]] Error readInPlaceRefilling(File& file, size_t count, std::span<const uint8_t>& bytes);
// True when the position is at or beyond the file's size in bytes.
inline bool atEnd(const File& file);

// Appends bytes through the write buffer.
[[nodiscard]] Error write(File& file, std::span<const uint8_t> bytes);
[[nodiscard]] Error write(File& file, std::string_view bytes);
// Space for the next `count` bytes in the write buffer, counted as written, when they fit there
// without filling it; the caller fills it before the next operation on the file. Otherwise (or
// when the file is not open) an empty span, and the bytes are to be appended with write.
inline std::span<uint8_t> writeSpace(File& file, size_t count);
// For bytes whose number is known only once they are made: space for up to `limit` bytes in the
// write buffer when that many fit there without filling it, nothing counted as written yet; the
// caller makes its bytes there and commits them before the next operation on the file. Otherwise
// (or when the file is not open) an empty span, and the bytes are to be appended with write.
inline std::span<uint8_t> writeSpaceUpTo(File& file, size_t limit);
// Counts the first `used` bytes of the space writeSpaceUpTo gave as written; used <= its size.
inline void commitWriteSpace(File& file, size_t used);
// Appends the bytes and CR LF.
[[nodiscard]] Error writeTextLine(File& file, std::string_view bytes);
// Hands buffered bytes to the operating system. A short write: 101.
//
// A file reserved long from its start (the new user file, see reserveSpace) and written from its
// start goes to the disk past the system's cache from its first full buffer on, where the file
// system takes that, which spares the system making cache pages for it, copying them there and
// writing them out at the sync. Its full buffers are gathered into one of 1 MiB that the disk
// reads: each write past the cache costs the system about as much as copying 100 KiB, and on a
// virtual machine the program's stores into memory the disk has just read cost far more at times
// than one copy of it, so they go only to the buffer they fill. The reports and bulletins stay in
// the cache: written past it from their own buffers they made the night dearer at those times.
// A flush ends it: the whole blocks gathered go past the cache, the part block after them and
// what is written later through it.
[[nodiscard]] Error flush(File& file);
// Reserves disk space for the file up to `bytes` bytes, without changing its size, where the file
// system can and the disk has ample room (four times that and 64 MiB more): the writes that follow
// then find their blocks allocated, which costs less than allocating them one by one. Nothing is
// reported; without a reservation the writes go on as before. A file that grows past what was
// reserved reserves again as much as it holds, so that any long file gets its blocks in a few
// steps; close gives back what was not used.
void reserveSpace(File& file, uint64_t bytes);
// Flushes, then waits until the file's data is on the disk (fsync).
[[nodiscard]] Error sync(File& file);
// Flushes and closes. A file that is not open: 103.
[[nodiscard]] Error close(File& file);

// Removes the file. Missing: 2; read-only: 5.
[[nodiscard]] Error erase(std::string_view name);
// Tells whether the file the DOS name means (or the entry of a path), a link not followed, could
// be erased or replaced by a rename now, changing nothing: kOk; missing 2; a directory, a link or
// any other entry that is no regular file, or a read-only file: 5; another program has it open
// without sharing its deletion (where the system can tell: Windows): kFileInUse.
[[nodiscard]] Error checkRemovable(std::string_view name);
// Renames without ever replacing: a present target (in any case) is 5, a missing source 2.
[[nodiscard]] Error renameNoReplace(std::string_view from, std::string_view to);
// Renames `from` onto `to` in one step, replacing `to` if it exists; the entry keeps the spelling
// the old `to` had.
[[nodiscard]] Error renameReplacing(std::string_view from, std::string_view to);

// True when the entry (as it stands, not resolved) is a regular file, not a link, and the very
// file of `identity` (its disk and number).
[[nodiscard]] bool entryHolds(std::string_view entry, const FileIdentity& identity);
// Opens the file the DOS name means, for reading, so that no other process has it open while the
// File is open (dos::FileSystem::openAlone): `alone` kLocked, or kUnsupported where that cannot be
// told; kFileInUse when another process has it open (nothing opened). Missing: 2.
[[nodiscard]] Error openAlone(File& file, std::string_view name, LockResult& alone);
// The renames of a file this process made or holds: the entry `from` must hold the open `file`
// at that moment (kNotOwnFile otherwise, nothing renamed), and while it is open the rename acts on
// the file by its handle where the system can. Where it goes by the name (POSIX), another file
// put under `from` in the instant between the check and the rename is found under `to` right
// after and goes back under `from` (kNotOwnFile); what it replaced there is then gone. renameOwn
// never replaces (as renameNoReplace), replaceByOwn replaces what is under `to` (as
// renameReplacing).
[[nodiscard]] Error renameOwn(File& file, std::string_view from, std::string_view to);
[[nodiscard]] Error replaceByOwn(File& file, std::string_view from, std::string_view to);
// Removes the entry of a file this process made: it must hold `file` at that moment (kNotOwnFile
// otherwise, nothing removed); open, the file is removed by its handle where the system can.
[[nodiscard]] Error eraseOwn(File& file, std::string_view entry);
// Waits until the entries of the directory (the current one unless given) are on the disk.
[[nodiscard]] Error syncDirectory(std::string_view directory = ".");

// "Runtime error NNN at LOCATION." for the failed-operation stop.
std::string runtimeErrorLine(Error error, std::string_view location);

namespace detail {

// True when `count` bytes fit into the allocated write buffer without filling it.
inline bool roomFor(const File& file, size_t count) {
  return count < file.writeBuffer.size() - file.writeHeld;
}

// The next `count` bytes of the write buffer, counted as written; they must fit.
inline uint8_t* takeBufferSpace(File& file, size_t count) {
  uint8_t* const space = file.writeBuffer.data() + file.writeHeld;
  file.writeHeld += count;
  file.position += count;
  file.size = std::max(file.size, file.position);
  return space;
}

}  // namespace detail

inline std::span<uint8_t> writeSpace(File& file, size_t count) {
  if (file.fd < 0 || !detail::roomFor(file, count)) return {};
  file.readPos = file.readEnd = 0;
  return {detail::takeBufferSpace(file, count), count};
}

inline std::span<uint8_t> writeSpaceUpTo(File& file, size_t limit) {
  if (file.fd < 0 || !detail::roomFor(file, limit)) return {};
  return {file.writeBuffer.data() + file.writeHeld, limit};
}

inline void commitWriteSpace(File& file, size_t used) {
  file.readPos = file.readEnd = 0;
  detail::takeBufferSpace(file, used);
}

inline bool atEnd(const File& file) {
  return file.position >= file.size;
}

// Bytes already held in the read buffer cost no call: one user record of the record loop.
inline Error readInPlace(File& file, size_t count, std::span<const uint8_t>& bytes) {
  if (file.writeHeld != 0 || file.readEnd - file.readPos < count || file.fd < 0) {
    return readInPlaceRefilling(file, count, bytes);
  }
  bytes = std::span<const uint8_t>(file.readBuffer.data() + file.readPos, count);
  file.readPos += count;
  file.position += count;
  return kOk;
}

}  // namespace dos
