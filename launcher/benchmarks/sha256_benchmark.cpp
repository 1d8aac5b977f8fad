// The SHA-256 of a release-sized file, beside the system's sha256sum on the same file. The goal:
// at least 0.9 times the tool's throughput (compare the two bytes_per_second figures).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "update/sha256.h"

namespace {

constexpr size_t kFileSize = size_t{512} << 20;

// One file for every run of the program, written once and removed at exit.
const std::filesystem::path& LargeFile() {
  static const std::filesystem::path path = [] {
    std::filesystem::path p = std::filesystem::temp_directory_path() / ("sha256_benchmark_" + std::to_string(getpid()));
    std::ofstream out(p, std::ios::binary);
    std::vector<char> block(1 << 20);
    uint32_t x = 12345;
    for (size_t written = 0; written < kFileSize; written += block.size()) {
      for (char& c : block) c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    std::atexit([] { std::filesystem::remove(LargeFile()); });
    return p;
  }();
  return path;
}

void BM_FileSha256(benchmark::State& state) {
  const auto& file = LargeFile();
  for (auto _ : state) benchmark::DoNotOptimize(launcher::FileSha256(file));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}

void BM_Sha256sumTool(benchmark::State& state) {
  const auto& file = LargeFile();
  const std::string command = "sha256sum '" + file.string() + "'";
  for (auto _ : state) {
    std::unique_ptr<FILE, decltype(&pclose)> tool(popen(command.c_str(), "r"), pclose);
    char line[160] = {};
    if (!tool || !std::fgets(line, sizeof line, tool.get())) state.SkipWithError("sha256sum did not run");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}

// Both read the file from the page cache: the first run of each warms it.
BENCHMARK(BM_FileSha256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sha256sumTool)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
