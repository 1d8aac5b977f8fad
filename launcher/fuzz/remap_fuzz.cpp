// Random text as the options file's gamepad remap values and key bindings: reading them never
// fails, and a controller's entry that the launcher writes reads back as the mapping it wrote.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gamepad_remap.h"
#include "key_bindings.h"
#include "ui_texts.h"

namespace {

// The value, cut into its three parts at the first two line feeds.
std::string_view Part(std::string_view& rest) {
  const size_t end = rest.find('\n');
  const std::string_view part = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return part;
}

bool UsableIdentity(std::string_view id) {
  if (id.empty() || id.find(';') != std::string_view::npos) return false;
  const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  return !blank(id.front()) && !blank(id.back());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view remap = Part(rest), device = Part(rest), identity = Part(rest);
  using namespace launcher;
  const GamepadMapping mapping = EffectiveGamepadMapping(remap, device, "xbox360", identity);
  (void)RemapValueProblem(remap, false);
  (void)RemapValueProblem(device, true);
  if (UsableIdentity(identity)) {
    const GamepadMapping reference = ParseGamepadRemap(remap, "xbox360", true);
    const std::string written = BuildDeviceRemap(device, identity, mapping, reference);
    if (EffectiveGamepadMapping(remap, written, "xbox360", identity) != mapping) std::abort();
  }
  for (const std::string& slot : SplitKeyBinding(identity)) {
    const KeyModifiers parsed = ParseKeyModifiers(slot);
    if (!std::string_view(slot).ends_with(parsed.key)) std::abort();
    (void)KeyLabelFor(slot, UiTexts(1));
  }
  return 0;
}
