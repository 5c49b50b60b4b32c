/*
 * Finds the directory entries a DOS name can mean, folding only A to Z, and picks one: the exact
 * spelling costs a single lookup, and the directory is read through only when that fails.
 */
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
  if (entryExists(exact)) return exact;
  const std::vector<std::string> matches = entriesMatching(name);
  return matches.empty() ? exact : matches.front();
}

}  // namespace dos
