// veskara.toml as the game program completes it with its default keys. A completed text must
// parse, hold every default key, and keep every value of the player's.
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <toml++/toml.h>

#include "kit/fuzz/fuzz_input.h"
#include "startup/runtime_config_defaults.h"

namespace {

void Fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "%s:\n%s\n", what, text.c_str());
  std::abort();
}

std::string Text(const toml::table& table) {
  std::ostringstream out;
  out << table;
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = kit::fuzz::AsText(data, size);
  const auto completed = veskara::CompletedRuntimeConfig(input);
  if (!completed) return 0;
  toml::table before, after;
  try {
    before = toml::parse(input);
  } catch (const toml::parse_error&) {
    Fail("a text that does not parse was completed", std::string(input));
  }
  try {
    after = toml::parse(*completed);
  } catch (const toml::parse_error&) {
    Fail("the completed text does not parse", *completed);
  }
  for (auto&& [key, node] : toml::parse(veskara::RuntimeConfigDefaultText())) {
    if (!after.contains(key.str())) Fail("a default key is missing", *completed);
    if (!before.contains(key.str())) after.erase(key.str());
  }
  if (Text(after) != Text(before)) Fail("the player's values changed", *completed);
  return 0;
}
