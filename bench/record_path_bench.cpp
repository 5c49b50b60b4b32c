// The per-record path of a run, in records per second: the user record codec, the progress line
// on the console, and the whole turn of the record loop (read, evaluate from the stored bytes,
// report entries, bulletin line, the stored bytes written with the level set) over a sample board
// in a scratch directory.
//
//   record_path_bench [--benchmark_filter=REGEX] [--benchmark_min_time=SECONDS]
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/user_record.h"
#include "platform/dos/dos_file.h"
#include "ratio/run_driver.h"
#include "tools/sample_board.h"

namespace {

constexpr size_t kBoardRecords = 100'000;

const std::vector<uint8_t>& sampleUserFile() {
  static const std::vector<uint8_t> bytes =
      sample::userFileBytes(sample::randomUsers(kBoardRecords));
  return bytes;
}

std::span<const uint8_t, skorv::kUserRecordSize> recordAt(const std::vector<uint8_t>& file,
                                                          size_t index) {
  return std::span<const uint8_t, skorv::kUserRecordSize>(
      file.data() + index * skorv::kUserRecordSize, skorv::kUserRecordSize);
}

void BM_UserRecordCodec(benchmark::State& state) {
  const std::vector<uint8_t>& file = sampleUserFile();
  skorv::UserBytes out{};
  size_t index = 0;
  for (auto _ : state) {
    const skorv::UserRecord user = skorv::decodeUser(recordAt(file, index));
    skorv::encodeUser(user, out);
    benchmark::DoNotOptimize(out);
    index = index + 1 == kBoardRecords ? 0 : index + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UserRecordCodec);

// The line the rewriting run shows for every record, on a console with no device.
void BM_ProgressLine(benchmark::State& state) {
  skorv::Console console = skorv::makeConsole({});
  skorv::setForeground(console, 143);
  skorv::RepeatedLine progress = skorv::recordProgressLine();
  for (auto _ : state) progress.write(console);
  benchmark::DoNotOptimize(console.screen.cells);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProgressLine);

// A scratch board directory that is the current directory while it lives.
struct ScratchBoard {
  std::filesystem::path previous;
  std::filesystem::path path;  // empty when there is none

  ScratchBoard() {
    std::error_code error;
    previous = std::filesystem::current_path(error);
    std::string name = (std::filesystem::temp_directory_path(error) / "skorv-bench.XXXXXX");
    if (mkdtemp(name.data()) == nullptr) return;
    std::filesystem::current_path(name, error);
    if (!error) path = name;
  }
  ~ScratchBoard() {
    std::error_code error;
    std::filesystem::current_path(previous, error);
    if (!path.empty()) std::filesystem::remove_all(path, error);
  }
  ScratchBoard(const ScratchBoard&) = delete;
  ScratchBoard& operator=(const ScratchBoard&) = delete;
};

bool writeWhole(const char* name, std::span<const uint8_t> bytes) {
  dos::File file;
  return dos::createFresh(file, name) == dos::kOk && dos::write(file, bytes) == dos::kOk &&
         dos::close(file) == dos::kOk;
}

// Every turn of the record loop over the sample board (both automatic modes and the bulletins
// on), the files written as in a run. Opening the files is not timed.
void BM_RecordLoop(benchmark::State& state) {
  ScratchBoard board;
  const skorv::ConfigBytes config = skorv::encodeConfig(sample::sampleConfig());
  if (board.path.empty() || !writeWhole("SKORV.CFG", config) ||
      !writeWhole("USER.CTL", sampleUserFile())) {
    state.SkipWithError("cannot write the sample board");
    return;
  }
  skorv::Console console = skorv::makeConsole({});
  std::optional<skorv::RecordLoop> loop;
  for (auto _ : state) {
    state.PauseTiming();
    loop.reset();  // the last turn's new files dropped, untimed
    loop.emplace(console);
    state.ResumeTiming();
    if (!loop->opened()) {
      state.SkipWithError("cannot open the run's files");
      break;
    }
    if (!loop->walk()) {
      state.SkipWithError("a record could not be processed");
      break;
    }
  }
  loop.reset();
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kBoardRecords));
}
BENCHMARK(BM_RecordLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
