// The launcher's options file as both programs read it. The launcher reads it into its record;
// what it writes from that record must read back to the same text, and the game program's
// reader (TOML) must take it.
#include <cstdlib>
#include <cstdio>

#include <toml++/toml.h>

#include "kit/fuzz/fuzz_input.h"
#include "options_file.h"

namespace {

std::vector<launcher::Monitor> Monitors() {
  launcher::Monitor monitor;
  monitor.primary = true;
  monitor.width = 2560;
  monitor.height = 1440;
  monitor.workRight = 2560;
  monitor.workBottom = 1440;
  monitor.modes = {{1280, 720}, {1920, 1080}, {2560, 1440}};
  return {monitor, monitor};
}

std::string ReadBack(const std::filesystem::path& folder, const std::string& text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  kit::fuzz::WriteInput(folder / launcher::kOptionsFileName, bytes, text.size());
  return launcher::OptionsFileText(launcher::LoadOptionsWith(folder, Monitors(), true));
}

void Fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "%s:\n%s\n", what, text.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto folder = kit::fuzz::ScratchFolder() / "launcher";
  kit::fuzz::WriteInput(folder / launcher::kOptionsFileName, data, size);
  const std::string written = launcher::OptionsFileText(launcher::LoadOptionsWith(folder, Monitors(), true));
  if (ReadBack(folder, written) != written) Fail("the written options file reads back differently", written);
  try {
    static_cast<void>(toml::parse(written));
  } catch (const toml::parse_error& error) {
    Fail(error.description().data(), written);
  }
  return 0;
}
