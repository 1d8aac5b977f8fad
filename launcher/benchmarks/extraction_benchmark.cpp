// Extraction of a disc image against a plain copy of the same bytes: the extraction's chunked
// copy through ".part" files should keep at least 0.8 of the copy's throughput.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "content/extraction.h"
#include "tests/disc_image_writer.h"
#include "tests/test_folder.h"

namespace launcher {
namespace {

// An image of 48 files, 96 MiB in all, written once for the whole run.
struct SampleImage {
  test::TestFolder dir;
  std::filesystem::path image = dir.path() / "game.iso";
  IsoCheck check;
  SampleImage() {
    test::DiscImageWriter w;
    w.AddFile("default.xex", test::TestXex(kGameTitleId, 1 << 20));
    for (int i = 0; i < 47; ++i)
      w.AddFile("Data/Set" + std::to_string(i % 4) + "/file" + std::to_string(i), test::PatternBytes(2 << 20, uint32_t(i)));
    w.Write(image);
    check = CheckIso(image, 0);
  }
};

SampleImage& Sample() {
  static SampleImage sample;
  return sample;
}

void BM_ExtractImage(benchmark::State& state) {
  SampleImage& s = Sample();
  for (auto _ : state) {
    const auto target = s.dir.path() / "assets";
    ExtractJob job;
    job.Start(s.image, s.check.listing, target, s.check.crc);
    while (job.Progress().state == ExtractProgress::Running) std::this_thread::sleep_for(std::chrono::microseconds(200));
    state.PauseTiming();
    std::filesystem::remove_all(target);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.check.listing.totalBytes));
}
BENCHMARK(BM_ExtractImage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainCopyOfTheSameBytes(benchmark::State& state) {
  SampleImage& s = Sample();
  for (auto _ : state) {
    const auto target = s.dir.path() / "copy.iso";
    std::filesystem::copy_file(s.image, target, std::filesystem::copy_options::overwrite_existing);
    state.PauseTiming();
    std::filesystem::remove(target);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(s.image)));
}
BENCHMARK(BM_PlainCopyOfTheSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace launcher

BENCHMARK_MAIN();
