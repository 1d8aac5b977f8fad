// The game program's configuration loader, which reads veskara.toml and the launcher's options
// file into the configuration variables, and the per-category log levels it holds.
#include <cstdint>
#include <string>

#include "kit/cvar.h"
#include "kit/fuzz/fuzz_input.h"
#include "kit/logging.h"

namespace {
bool g_switch = false;
int32_t g_number = 0;
std::string& Text() {
  static std::string text;
  return text;
}
const kit::cvar::FlagRegistrar kSwitch(kit::cvar::BoolFlag("brevane", "fuzz", "", g_switch));
const kit::cvar::FlagRegistrar kNumber(kit::cvar::Int32Flag("anisotropic_override", "fuzz", "", g_number));
const kit::cvar::FlagRegistrar kText(kit::cvar::TextFlag("log_level", "fuzz", "", Text));
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = kit::fuzz::WriteInput(kit::fuzz::ScratchFolder() / "veskara.toml", data, size);
  kit::cvar::LoadConfig(file.string());
  const auto levels = kit::ParseCategoryLevelsFromConfig(file);
  kit::BuildLogConfig(kit::cvar::QueryText("log_level"), levels);
  return 0;
}
