#include "platform/dos/dos_entries.h"

#include <dirent.h>

#include <algorithm>
#include <utility>

#include "platform/dos/dos_file.h"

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
  DIR* directory = opendir(".");
  if (directory == nullptr) return matches;
  while (const dirent* entry = readdir(directory)) {
    for (size_t i = 0; i < names.size(); ++i) {
      if (equalIgnoringAsciiCase(entry->d_name, names[i])) matches[i].emplace_back(entry->d_name);
    }
  }
  closedir(directory);
  // std::string compares as unsigned bytes, which is byte order.
  for (std::vector<std::string>& of : matches) std::sort(of.begin(), of.end());
  return matches;
}

std::vector<std::string> entriesMatching(std::string_view name) {
  return std::move(entriesMatchingEach(std::span(&name, 1)).front());
}

bool isReadOnly(const struct stat& status) {
  return S_ISREG(status.st_mode) && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

std::string spelledLike(std::string_view name, std::string_view model) {
  std::string spelled(name);
  for (size_t i = 0; i < spelled.size() && i < model.size(); ++i) {
    if (isLowerAscii(model[i])) spelled[i] = lowerAscii(spelled[i]);
  }
  return spelled;
}

std::string resolveName(std::string_view name) {
  std::string exact(name);
  struct stat status {};
  if (::lstat(exact.c_str(), &status) == 0) return exact;
  const std::vector<std::string> matches = entriesMatching(name);
  return matches.empty() ? exact : matches.front();
}

}  // namespace dos
