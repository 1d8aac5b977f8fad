// Start-up costs: the checksum of the executable image and the console overlay's log capture.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "kit/logging.h"
#include "startup/game_files_check.h"

namespace {

void BM_Crc32OfImage(benchmark::State& state) {
  std::vector<uint8_t> image(static_cast<size_t>(state.range(0)));
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 31);
  for (auto _ : state) benchmark::DoNotOptimize(veskara::Crc32(image));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc32OfImage)->Arg(1 << 20)->Arg(16 << 20);

void BM_CapturedLogLine(benchmark::State& state) {
  auto sink = std::make_shared<kit::LogCaptureSink>();
  spdlog::logger logger("bench", sink);
  for (auto _ : state) logger.info("[startup] a captured line {}", 42);
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_CapturedLogLine);

}  // namespace

BENCHMARK_MAIN();
