// Start-up costs: the checksum of the executable image and the console overlay's log capture.
#include <array>
#include <memory>
#include <vector>

#include "../../sdk/bench/ratio_main.h"
#include "kit/logging.h"
#include "startup/game_files_check.h"

namespace {

std::vector<uint8_t> Image(int64_t size) {
  std::vector<uint8_t> image(static_cast<size_t>(size));
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 31);
  return image;
}

void BM_Crc32OfImage(benchmark::State& state) {
  const std::vector<uint8_t> image = Image(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(veskara::Crc32(image));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc32OfImage)->Arg(1 << 20)->Arg(16 << 20);

// The byte-at-a-time table loop the check used before, as the yardstick for the one it uses.
uint32_t TableLoopCrc32(const std::vector<uint8_t>& data) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t byte : data) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void BM_Crc32TableLoop(benchmark::State& state) {
  const std::vector<uint8_t> image = Image(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(TableLoopCrc32(image));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc32TableLoop)->Arg(16 << 20);

void BM_CapturedLogLine(benchmark::State& state) {
  auto sink = std::make_shared<kit::LogCaptureSink>();
  spdlog::logger logger("bench", sink);
  for (auto _ : state) logger.info("[startup] a captured line {}", 42);
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_CapturedLogLine);

}  // namespace

// The ratio printed is the checksum's speed-up over the table loop (time of the loop over time
// of the check's checksum, on the same 16 MB).
int main(int argc, char** argv) {
  return kit::bench::RunAndPrintRatios(argc, argv,
                                       {{"BM_Crc32TableLoop/16777216", "BM_Crc32OfImage/16777216"}});
}
