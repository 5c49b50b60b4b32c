#include "platform/dos/dos_entries.h"

#include <algorithm>
#include <utility>

#include "platform/dos/dos_file.h"
#include "platform/dos/file_system.h"

namespace dos {
namespace {

char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isLowerAscii(char c) {
  return c >= 'a' && c <= 'z';
}

// The name with every ASCII letter in the other case ("User.ctl" is "uSER.CTL").
std::string caseTurned(std::string_view name) {
  std::string turned(name);
  for (char& c : turned) c = isLowerAscii(c) ? static_cast<char>(c - 'a' + 'A') : lowerAscii(c);
  return turned;
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lowerAscii(x) == lowerAscii(y);
         });
}

}  // namespace

std::vector<std::vector<std::string>> entriesMatchingEach(std::span<const std::string_view> names) {
  std::vector<std::vector<std::string>> matches(names.size());
  // One pass fills every list; a name given twice gets the entry in both.
  listDirectory([&](std::string_view entry) {
    for (size_t i = 0; i < names.size(); ++i) {
      if (equalIgnoringAsciiCase(entry, names[i])) matches[i].emplace_back(entry);
    }
  });
  // std::string compares as unsigned bytes, which is byte order.
  for (std::vector<std::string>& of : matches) std::sort(of.begin(), of.end());
  return matches;
}

std::vector<std::string> entriesMatching(std::string_view name) {
  // There is one list per name, so front() exists even without a match.
  return std::move(entriesMatchingEach(std::span(&name, 1)).front());
}

std::string spelledLike(std::string_view name, std::string_view model) {
  std::string spelled(name);
  // "AB.TXT" like "a.ctl" gives "aB.txT": the dot lowers nothing, and letters past the model's end
  // keep their case.
  for (size_t i = 0; i < spelled.size() && i < model.size(); ++i) {
    if (isLowerAscii(model[i])) spelled[i] = lowerAscii(spelled[i]);
  }
  return spelled;
}

std::string resolveName(std::string_view name) {
  std::string exact(name);
  // A file system that ignores case itself (Windows, FAT) answers to the name whatever the
  // entry's spelling, and to the name in the other case as well: only the directory then tells
  // the spelling. Where the other case does not answer, the entry is spelled as asked; that
  // costs one look-up more than the exact name's.
  if (entryExists(exact)) {
    const std::string turned = caseTurned(name);
    if (turned == exact || !entryExists(turned)) return exact;
  }
  const std::vector<std::string> matches = entriesMatching(name);
  if (std::find(matches.begin(), matches.end(), exact) != matches.end()) return exact;
  return matches.empty() ? exact : matches.front();
}

}  // namespace dos
