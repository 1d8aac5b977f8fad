// What the launcher does every frame or on every settings change: the busy test's inputs, the
// options file's text, reading it back, and a language switch.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "option_values.h"
#include "options_file.h"
#include "tests/test_monitors.h"
#include "ui_texts.h"

namespace launcher {
namespace {

Options SampleOptions() {
  Options o = ApplyOptions({}, 96);
  o.monitors = {test::MakeMonitor(2560, 1440)};
  o.scaling = 1;
  return o;
}

void OptionsText(benchmark::State& state) {
  const Options o = SampleOptions();
  for (auto _ : state) benchmark::DoNotOptimize(OptionsFileText(o));
}
BENCHMARK(OptionsText);

void OptionsReadBack(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() / "launcher_benchmark_options.toml";
  { std::ofstream(path, std::ios::binary) << OptionsFileText(SampleOptions()); }
  KeyMap map;
  ReadKeyValueFile(path, map);
  std::filesystem::remove(path);
  for (auto _ : state) benchmark::DoNotOptimize(ApplyOptions(map, 96));
}
BENCHMARK(OptionsReadBack);

void LanguageSwitch(benchmark::State& state) {
  const char* texts[kUiTextCount];
  int code = 3;
  for (auto _ : state) {
    std::memcpy(texts, UiTexts(code), sizeof texts);
    benchmark::DoNotOptimize(texts);
    code = code == 3 ? 6 : 3;
  }
}
BENCHMARK(LanguageSwitch);

void QualitySteps(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(QualityChoices(1, {3840, 2160}, kSixteenByNine));
}
BENCHMARK(QualitySteps);

}  // namespace
}  // namespace launcher

BENCHMARK_MAIN();
