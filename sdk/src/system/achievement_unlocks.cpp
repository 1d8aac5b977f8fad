#include "achievement_unlocks.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>

#include "toml_number.h"

namespace kit::system::detail {

std::filesystem::path UnlockFilePath(const std::filesystem::path& achievements_folder, uint32_t title_id) {
  return achievements_folder / fmt::format("{:08X}.toml", title_id);
}

UnlockTimes ReadUnlockFile(const std::filesystem::path& file) {
  UnlockTimes unlocks;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return unlocks;
  toml::table root;
  try {
    root = toml::parse_file(file.string());
  } catch (const toml::parse_error&) {
    return unlocks;
  }
  const toml::table* unlocked = root["unlocked"].as_table();
  if (!unlocked) return unlocks;
  for (const auto& [key, value] : *unlocked) {
    const std::string text(key.str());
    const unsigned long id = std::strtoul(text.c_str(), nullptr, 10);
    if (id == 0 || id > UINT32_MAX) continue;
    const toml::table* entry = value.as_table();
    unlocks[uint32_t(id)] = entry ? TomlNumber(entry->get("filetime")) : 0;
  }
  return unlocks;
}

std::string UnlockFileText(const UnlockTimes& unlocks) {
  std::string text = "# Achievement unlock state - managed by ViRArud runtime\n\n";
  for (const auto& [id, filetime] : unlocks) {
    text += fmt::format("[unlocked.{}]\nfiletime = {}\n\n", id, filetime);
  }
  return text;
}

int64_t FileTimeNow() {
  // FILETIME counts from 1601; the Unix epoch is 11644473600 seconds later.
  constexpr int64_t kUnixEpochAsFileTime = 116444736000000000;
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return kUnixEpochAsFileTime + std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count() / 100;
}

}  // namespace kit::system::detail
