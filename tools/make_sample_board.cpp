// Writes a sample board directory: USER.CTL with invented users and a SKORV.CFG (see
// tools/sample_board.h).
//
//   make_sample_board DIR            a few dozen users that show every case of a run, and a table
//                                    of them with what a run does to each
//   make_sample_board DIR COUNT      COUNT users with random counters, for benchmarks
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/sample_board.h"
#include "tools/sample_board_table.h"

namespace {

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: %s DIR [COUNT]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const std::vector<skorv::UserRecord> users =
      argc == 3 ? sample::randomUsers(static_cast<size_t>(std::strtol(argv[2], nullptr, 10)))
                : sample::sampleUsers();
  const skorv::ConfigBytes config = skorv::encodeConfig(sample::sampleConfig());
  if (!writeFile(dir + "/USER.CTL", sample::userFileBytes(users)) ||
      !writeFile(dir + "/SKORV.CFG", std::vector<uint8_t>(config.begin(), config.end()))) {
    std::perror(dir.c_str());
    return 1;
  }
  if (argc == 2) {
    std::printf("Made a sample board in %s: USER.CTL and SKORV.CFG.\n", dir.c_str());
    sample::printUserTable(stdout, users, sample::sampleConfig());
  }
  return 0;
}
