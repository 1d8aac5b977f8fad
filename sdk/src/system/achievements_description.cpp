#include "kit/system/achievements_description.h"

#include <fmt/format.h>
#include <stb/stb_image.h>

#include <sstream>
#include <toml++/toml.h>

#include "atomic_file.h"
#include "toml_number.h"
#include "kit/logging.h"

namespace kit::system {
namespace {

constexpr uint32_t kMaxIconSide = 1024;

void LogError(const std::string& text) {
  if (auto* log = GetLoggerRaw("core")) log->error("{}", text);
}

toml::table TextTable(const std::map<std::string, std::string>& texts) {
  toml::table table;
  for (const auto& [language, text] : texts) table.insert_or_assign(language, text);
  return table;
}

std::string TextOf(const toml::node* node, const std::string& language,
                   const std::string& default_language) {
  const toml::table* table = node ? node->as_table() : nullptr;
  if (!table) return {};
  for (const std::string& code : {language, default_language, std::string("en")}) {
    if (auto v = table->get(code); v && v->is_string()) return std::string(*v->value<std::string>());
  }
  for (const auto& [key, value] : *table) {
    if (value.is_string()) return std::string(*value.value<std::string>());
  }
  return {};
}

// The picture of an icon path, only when it stays inside the achievements folder, also after
// links are followed.
void LoadIcon(const std::filesystem::path& folder, const toml::node* node,
              DescribedAchievement& out) {
  if (!node || !node->is_string()) return;
  const std::filesystem::path relative = std::filesystem::u8path(*node->value<std::string>());
  if (relative.empty() || relative.is_absolute() || relative.has_root_name()) return;
  const std::filesystem::path joined = (folder / relative).lexically_normal();
  const std::string lexical = joined.lexically_relative(folder.lexically_normal()).string();
  if (lexical.empty() || lexical == ".." || lexical.rfind("../", 0) == 0) return;
  std::error_code ec;
  const auto real_folder = std::filesystem::weakly_canonical(folder, ec);
  if (ec) return;
  const auto real_file = std::filesystem::weakly_canonical(joined, ec);
  if (ec) return;
  const std::string resolved = real_file.lexically_relative(real_folder).string();
  if (resolved.empty() || resolved == ".." || resolved.rfind("../", 0) == 0) return;
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load(real_file.c_str(), &width, &height, &channels, 4);
  if (!pixels) return;
  if (width > 0 && height > 0 && uint32_t(width) <= kMaxIconSide &&
      uint32_t(height) <= kMaxIconSide) {
    out.icon_rgba.assign(pixels, pixels + size_t(width) * size_t(height) * 4);
    out.icon_width = uint32_t(width);
    out.icon_height = uint32_t(height);
  }
  stbi_image_free(pixels);
}

}  // namespace

std::string AchievementsDescriptionFileName(uint32_t title_id) {
  return fmt::format("{:08X}.info.toml", title_id);
}

const char* DescriptionLanguageCode(uint32_t language) { return XdbfLanguageCode(language); }

bool WriteAchievementsDescription(const std::filesystem::path& folder, uint32_t title_id,
                                  const AchievementSet& set) {
  const std::string title_folder = fmt::format("{:08X}", title_id);
  std::string error;
  auto write = [&](const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    if (detail::WriteFileReplacing(path, bytes, error)) return true;
    LogError(fmt::format("Achievements description: {}", error));
    return false;
  };

  toml::array achievements;
  for (const AchievementDefinition& a : set.achievements) {
    toml::table entry;
    entry.insert_or_assign("id", int64_t(a.id));
    entry.insert_or_assign("gamerscore", int64_t(a.gamerscore));
    entry.insert_or_assign("flags", int64_t(a.flags));
    entry.insert_or_assign("label", TextTable(a.label));
    entry.insert_or_assign("description", TextTable(a.description));
    entry.insert_or_assign("unachieved_description", TextTable(a.unachieved_description));
    if (!a.icon_png.empty()) {
      const std::string icon = fmt::format("{}/{}.png", title_folder, a.id);
      if (!write(folder / icon, a.icon_png)) return false;
      entry.insert_or_assign("icon", icon);
    }
    achievements.push_back(std::move(entry));
  }
  if (!set.title_png.empty() && !write(folder / title_folder / "title.png", set.title_png)) {
    return false;
  }
  toml::table root;
  root.insert_or_assign("default_language", set.default_language);
  root.insert_or_assign("achievements", std::move(achievements));
  std::ostringstream text;
  text << root << "\n";
  const std::string bytes = text.str();
  return write(folder / AchievementsDescriptionFileName(title_id),
               std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::vector<DescribedAchievement>> ReadAchievementsDescription(
    const std::filesystem::path& folder, uint32_t title_id, const std::string& language) {
  toml::table root;
  try {
    root = toml::parse_file((folder / AchievementsDescriptionFileName(title_id)).string());
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
  const toml::array* list = root["achievements"].as_array();
  if (!list) return std::nullopt;
  const std::string default_language = root["default_language"].value_or(std::string("en"));
  std::vector<DescribedAchievement> out;
  for (const toml::node& node : *list) {
    const toml::table* table = node.as_table();
    if (!table) continue;
    DescribedAchievement a;
    a.id = uint32_t(detail::TomlNumber(table->get("id")));
    a.gamerscore = detail::TomlNumber(table->get("gamerscore"));
    a.flags = detail::TomlNumber(table->get("flags"));
    a.label = TextOf(table->get("label"), language, default_language);
    a.description = TextOf(table->get("description"), language, default_language);
    a.unachieved_description = TextOf(table->get("unachieved_description"), language, default_language);
    LoadIcon(folder, table->get("icon"), a);
    out.push_back(std::move(a));
  }
  return out;
}

}  // namespace kit::system
