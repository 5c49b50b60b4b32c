// Any file content, under any spelling of the name, loaded through the DOS file layer as both
// programs load it: a file of 39 bytes or more gives its first 39 bytes, a shorter one error 100.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/config_record.h"
#include "fuzz/fuzz_check.h"
#include "platform/dos/dos_file.h"

namespace {

// The spellings a board directory may hold; the input's length picks one.
constexpr std::array<const char*, 4> kSpellings = {"SKORV.CFG", "SKORV.cfg", "skorv.cfg",
                                                   "sKoRv.CfG"};

// Writes the bytes as the file `name`, around the code under test.
void putFile(const char* name, const uint8_t* data, size_t size) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  fuzz::require(fd >= 0, "the fixture file can be created");
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    fuzz::require(n > 0, "the fixture file can be written");
    done += static_cast<size_t>(n);
  }
  fuzz::require(::close(fd) == 0, "the fixture file can be closed");
}

void loadAs(const char* programName, const uint8_t* data, size_t size) {
  dos::File file;
  fuzz::require(dos::openExisting(file, programName) == dos::kOk,
                "the configuration opens under the program's spelling");
  skorv::ConfigRecord config;
  const dos::Error error = skorv::readConfig(file, config);
  if (size < skorv::kConfigRecordSize) {
    fuzz::require(error == dos::kShortRead, "a short configuration is error 100");
  } else {
    fuzz::require(error == dos::kOk, "a whole configuration reads");
    const skorv::ConfigBytes loaded = skorv::encodeConfig(config);
    fuzz::require(std::equal(loaded.begin(), loaded.end(), data),
                  "the record loaded is the file's first 39 bytes");
  }
  fuzz::require(dos::close(file) == dos::kOk, "the configuration closes");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/skorv-fuzz-XXXXXX";
  fuzz::require(mkdtemp(pattern.data()) != nullptr, "a scratch directory can be made");
  fuzz::require(chdir(pattern.c_str()) == 0, "the scratch directory becomes the current one");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* spelling = kSpellings[size % kSpellings.size()];
  putFile(spelling, data, size);
  loadAs("SKORV.CFG", data, size);  // skorv's spelling
  loadAs("SKORV.cfg", data, size);  // install's spelling
  fuzz::require(::unlink(spelling) == 0, "the fixture file can be removed");
  return 0;
}
