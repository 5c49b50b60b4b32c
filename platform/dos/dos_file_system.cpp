// The DOS rules of opening, creating, erasing and renaming, written once over the primitives of
// whichever file system is in use.
#include <string>
#include <utility>

#include "platform/dos/dos_entries.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/failure_reasons.h"
#include "platform/dos/file_system.h"
#include "platform/dos/system_file_system.h"

namespace dos {
namespace {

FileSystem* inUse = nullptr;

// A regular file without any write permission bit: read-only for everyone, root too.
bool isReadOnly(const FileIdentity& identity) {
  return (identity.mode & 0222) == 0;
}

void adopt(File& file, const OpenedFile& opened, std::string_view name, std::string entry) {
  file = File{};
  file.fd = opened.handle;
  file.name = std::string(name);
  file.entry = std::move(entry);
  file.identity = opened.identity;
  file.throughLink = opened.throughLink;
  file.reached = opened.reached;
  file.directory = opened.directory;
  file.size = opened.identity.size;
}

// Opens the regular file the name means; one to be written must not be read-only (5), which the
// system itself does not refuse to root.
Error openResolved(File& file, std::string_view name, bool writing) {
  std::string entry = resolveName(name);
  OpenedFile opened;
  if (const Error e = fileSystem().openRegular(entry, writing, opened); e != kOk) return e;
  if (writing && isReadOnly(opened.identity)) {
    (void)fileSystem().close(opened.handle);
    if (opened.directory >= 0) (void)fileSystem().close(opened.directory);
    noteRuleRefusal("it is read-only: it has no write permission bit");
    return kAccessDenied;
  }
  adopt(file, opened, name, std::move(entry));
  return kOk;
}

}  // namespace

FileSystem& systemFileSystem() {
  static SystemFileSystem system;
  return system;
}

FileSystem& fileSystem() {
  return inUse != nullptr ? *inUse : systemFileSystem();
}

UseFileSystem::UseFileSystem(FileSystem& used) : previous_(inUse) {
  inUse = &used;
}

UseFileSystem::~UseFileSystem() {
  inUse = previous_;
}

void releaseDescriptor(int fd) {
  (void)fileSystem().close(fd);
}

void listDirectory(const std::function<void(std::string_view name)>& each) {
  (void)fileSystem().listDirectory(each);
}

bool entryExists(std::string_view name) {
  EntryStatus status;
  return fileSystem().lookUp(std::string(name), false, status) == kOk;
}

Error openExisting(File& file, std::string_view name) {
  return openResolved(file, name, true);
}

Error openForReading(File& file, std::string_view name) {
  return openResolved(file, name, false);
}

namespace {

// Removes a leftover regular file of a name about to be created, unless another process has it
// open: then it is no leftover (kFileInUse). The file is held alone while it is removed.
Error removeLeftover(const std::string& entry, std::span<const FileIdentity> runsOwn) {
  EntryStatus reached;
  if (const Error e = fileSystem().lookUp(entry, true, reached); e != kOk) return e;
  for (const FileIdentity& own : runsOwn) {
    if (sameFile(reached.identity, own)) return fileSystem().removeEntry(entry);
  }
  File leftover;
  LockResult alone = LockResult::kUnsupported;
  if (const Error e = openAlone(leftover, entry, alone); e != kOk) return e;
  return eraseOwn(leftover, entry);
}

}  // namespace

Error createFresh(File& file, std::string_view name, std::span<const FileIdentity> runsOwn) {
  const std::string entry = resolveName(name);
  EntryStatus present;
  if (const Error e = fileSystem().lookUp(entry, false, present); e == kOk) {
    if (present.kind == EntryKind::kDirectory ||
        (present.kind == EntryKind::kRegular && isReadOnly(present.identity))) {
      noteRuleRefusal("a directory or a read-only file has that name");
      return kAccessDenied;
    }
    // A link goes as a link, never its target.
    const Error removed = present.kind == EntryKind::kRegular ? removeLeftover(entry, runsOwn)
                                                              : fileSystem().removeEntry(entry);
    if (removed == kNotOwnFile) return kFileInUse;  // replaced meanwhile: another run at work
    if (removed != kOk && removed != kFileNotFound) return removed;
  } else if (e != kFileNotFound) {
    return e;
  }
  // Whatever appears under the name meanwhile is not written through: the creation fails.
  OpenedFile opened;
  if (const Error e = fileSystem().createExclusive(entry, opened); e != kOk) return e;
  adopt(file, opened, name, entry);
  return kOk;
}

bool createUnnamed(File& file, std::string_view name) {
  OpenedFile opened;
  if (fileSystem().createUnnamed(opened) != kOk) return false;
  adopt(file, opened, name, std::string());
  file.unnamed = true;
  return true;
}

Error linkUnnamed(File& file, std::string_view name) {
  if (file.fd < 0 || !file.unnamed) return kFileNotOpen;
  std::string entry(name);
  if (const Error e = fileSystem().linkUnnamed(file.fd, entry); e != kOk) return e;
  file.entry = std::move(entry);
  file.unnamed = false;
  return kOk;
}

Error copyOwnerAndMode(File& file, const FileIdentity& model) {
  if (file.fd < 0) return kFileNotOpen;
  return fileSystem().giveOwnerAndMode(file.fd, model);
}

Error applyCreationMode(File& file) {
  if (file.fd < 0) return kFileNotOpen;
  return fileSystem().giveCreationMode(file.fd);
}

Error copyKeptAttributes(std::string_view from, std::string_view to) {
  return fileSystem().copyKeptAttributes(resolveName(from), resolveName(to));
}

Error refreshIdentity(File& file) {
  if (file.fd < 0) return kFileNotOpen;
  if (const Error e = fileSystem().status(file.fd, file.identity); e != kOk) return e;
  file.size = file.identity.size;
  return kOk;
}

Error identityOf(std::string_view name, FileIdentity& identity) {
  EntryStatus status;
  if (const Error e = fileSystem().lookUp(resolveName(name), true, status); e != kOk) return e;
  identity = status.identity;
  return kOk;
}

std::string pathReached(const File& file) {
  // Not the link again, which may have changed since.
  return file.throughLink ? file.reached : file.entry;
}

void reserveSpace(File& file, uint64_t bytes) {
  const uint64_t from = std::max(file.size, file.reservedTo);
  if (file.fd < 0 || bytes <= from) return;
  // Asked once: a file system without reservations is not asked again for the same blocks.
  file.reservedTo = bytes;
  // A failure changes nothing for the writes.
  if (fileSystem().reserve(file.fd, from, bytes - from)) file.reservedBeyondSize = true;
}

Error erase(std::string_view name) {
  const std::string entry = resolveName(name);
  EntryStatus status;
  if (const Error e = fileSystem().lookUp(entry, true, status); e != kOk) return e;
  if (status.kind == EntryKind::kRegular && isReadOnly(status.identity)) {
    noteRuleRefusal("it is read-only: it has no write permission bit");
    return kAccessDenied;
  }
  return fileSystem().removeEntry(entry);
}

Error checkRemovable(std::string_view name) {
  const std::string entry = resolveName(name);
  EntryStatus status;
  if (const Error e = fileSystem().lookUp(entry, false, status); e != kOk) return e;
  if (status.kind != EntryKind::kRegular) {
    noteRuleRefusal("it is a directory, a link or another file that is no regular one");
    return kAccessDenied;
  }
  if (isReadOnly(status.identity)) {
    noteRuleRefusal("it is read-only: it has no write permission bit");
    return kAccessDenied;
  }
  return fileSystem().checkRemovable(entry);
}

namespace {

// Renames without ever replacing: a present target in any case fails (5), unless the only entry of
// that name is the source itself (a change of case). With `own`, the open file's: the source must
// hold it right before the rename (kNotOwnFile), which goes by its handle.
Error renameKeeping(std::string_view from, std::string_view to, const File* own) {
  const std::string source = resolveName(from);
  EntryStatus status;
  if (const Error e = fileSystem().lookUp(source, false, status); e != kOk) return e;
  const std::string target(to);
  const std::vector<std::string> present = entriesMatching(to);
  for (const std::string& entry : present) {
    if (entry != source) {
      noteRuleRefusal("a file of the new name is there already");
      return kAccessDenied;
    }
  }
  const bool caseOnly = !present.empty();
  if (own != nullptr) {
    if (!entryHolds(source, own->identity)) return kNotOwnFile;
    if (own->fd >= 0) return fileSystem().renameOpen(own->fd, source, target, caseOnly);
  }
  if (caseOnly) return fileSystem().renameReplacing(source, target);
  return fileSystem().renameNoReplace(source, target);
}

}  // namespace

Error renameNoReplace(std::string_view from, std::string_view to) {
  return renameKeeping(from, to, nullptr);
}

Error renameReplacing(std::string_view from, std::string_view to) {
  return fileSystem().renameReplacing(resolveName(from), resolveName(to));
}

bool entryHolds(std::string_view entry, const FileIdentity& identity) {
  const std::string name(entry);
  EntryStatus itself;
  if (fileSystem().lookUp(name, false, itself) != kOk || itself.kind != EntryKind::kRegular) {
    return false;
  }
  // Looked at itself, an entry may not tell its file's number (Windows): the file is asked.
  EntryStatus reached;
  return fileSystem().lookUp(name, true, reached) == kOk && sameFile(reached.identity, identity);
}

Error openAlone(File& file, std::string_view name, LockResult& alone) {
  std::string entry = resolveName(name);
  OpenedFile opened;
  if (const Error e = fileSystem().openAlone(entry, opened, alone); e != kOk) return e;
  if (alone == LockResult::kHeldElsewhere) return kFileInUse;
  adopt(file, opened, name, std::move(entry));
  return kOk;
}

namespace {

// After a rename by the name: another file put under `from` between the check and the rename
// went to `to` in place of the run's own. It goes back under its name: kNotOwnFile.
Error foundRenamed(Error renamed, const std::string& from, const std::string& to,
                   const FileIdentity& own) {
  if (renamed != kOk) return renamed;
  EntryStatus now;
  if (fileSystem().lookUp(to, true, now) != kOk || sameFile(now.identity, own)) return kOk;
  (void)fileSystem().renameNoReplace(to, from);
  return kNotOwnFile;
}

}  // namespace

Error renameOwn(File& file, std::string_view from, std::string_view to) {
  const std::string source = resolveName(from);
  const Error renamed = renameKeeping(from, to, &file);
  return foundRenamed(renamed, source, resolveName(to), file.identity);
}

Error replaceByOwn(File& file, std::string_view from, std::string_view to) {
  const std::string source = resolveName(from);
  const std::string target = resolveName(to);
  if (!entryHolds(source, file.identity)) return kNotOwnFile;
  const Error renamed = file.fd < 0 ? fileSystem().renameReplacing(source, target)
                                    : fileSystem().renameOpen(file.fd, source, target, true);
  return foundRenamed(renamed, source, target, file.identity);
}

Error eraseOwn(File& file, std::string_view entry) {
  const std::string name(entry);
  if (!entryHolds(name, file.identity)) return kNotOwnFile;
  if (file.fd < 0) return fileSystem().removeEntry(name);
  return fileSystem().removeOpen(file.fd, name);
}

Error syncDirectory(std::string_view directory) {
  return fileSystem().syncDirectory(std::string(directory));
}

}  // namespace dos
