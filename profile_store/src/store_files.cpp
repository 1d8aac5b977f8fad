#include "profile_store/store_files.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "profile_store/store_text.h"
#include "store_platform.h"

namespace launcher {
namespace fs = std::filesystem;

std::optional<std::string> ReadFileBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return std::move(bytes).str();
}

std::optional<toml::table> ReadTomlFile(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  auto bytes = ReadFileBytes(path);
  if (!bytes) return std::nullopt;
  try {
    return toml::parse(*bytes, path.string());
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
}

bool WriteFileReplacing(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  return platform::ReplaceFileContents(path, bytes);
}

std::optional<int64_t> TomlInteger(const toml::node* node) {
  if (!node) return std::nullopt;
  if (auto value = node->value_exact<int64_t>()) return *value;
  if (auto value = node->value_exact<double>()) {
    const double number = *value;
    if (!std::isfinite(number) || std::trunc(number) != number) return std::nullopt;
    // A whole number beyond the 64-bit range stops at its limit, as the totals do; only values
    // inside it convert without undefined behaviour.
    if (number >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (number < -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(number);
  }
  if (auto value = node->value_exact<bool>()) return *value ? 1 : 0;
  return std::nullopt;
}

int64_t ReadInteger(const toml::table& table, std::string_view key, int64_t fallback) {
  return TomlInteger(table.get(key)).value_or(fallback);
}

std::string ReadString(const toml::table& table, std::string_view key, std::string_view fallback) {
  if (const auto* node = table.get(key); node && node->is_string()) return node->as_string()->get();
  return std::string(fallback);
}

std::string IntegerLine(std::string_view key, int64_t value) {
  return std::string(key) + " = " + std::to_string(value) + "\n";
}

std::string StringLine(std::string_view key, std::string_view text) {
  return std::string(key) + " = " + TomlEscape(text) + "\n";
}

}  // namespace launcher
