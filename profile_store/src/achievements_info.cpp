#include "profile_store/achievements_info.h"

#include <cstdio>

#include "profile_store/store_files.h"
#include "profile_store/store_text.h"
#include "store_platform.h"

namespace launcher {
namespace fs = std::filesystem;

namespace {

constexpr const char* kLanguageCodes[] = {"en", "en", "ja", "de", "fr", "es", "it",
                                          "ko", "zh-Hant", "pt", "zh-Hans", "pl", "ru"};

int64_t Number(const toml::table& table, std::string_view key) { return ReadInteger(table, key, 0); }

std::string Text(const toml::table& achievement, std::string_view key, std::string_view language,
                 std::string_view default_language) {
  const auto* texts = achievement.get_as<toml::table>(key);
  if (!texts) return {};
  for (std::string_view code : {language, default_language, std::string_view("en")}) {
    if (const auto* text = texts->get_as<std::string>(code)) return text->get();
  }
  for (const auto& [name, value] : *texts) {
    if (const auto* text = value.as_string()) return text->get();
  }
  return {};
}

// The picture of an achievement, only from inside the achievements folder.
RgbaImage Icon(const toml::table& achievement, const fs::path& folder) {
  const auto* icon = achievement.get_as<std::string>("icon");
  if (!icon) return {};
  const fs::path path = (folder / icon->get()).lexically_normal();
  const fs::path relative = path.lexically_relative(folder.lexically_normal());
  if (relative.empty() || *relative.begin() == "..") return {};
  return DecodeImageFile(path).value_or(RgbaImage{});
}

int64_t UnlockTime(const toml::table* unlocked, uint32_t id) {
  if (!unlocked) return 0;
  const auto* entry = unlocked->get_as<toml::table>(std::to_string(id));
  if (!entry) return 0;
  const int64_t time = TomlInteger(entry->get("filetime")).value_or(0);
  return time != 0 ? time : 1;  // unlocked at an unknown time
}

}  // namespace

const char* AchievementLanguageCode(int language) {
  if (language < 0 || language > 12) return "en";
  return kLanguageCodes[language];
}

std::optional<AchievementsInfo> ParseAchievementsInfo(const fs::path& folder, uint32_t title_id,
                                                      const fs::path& unlock_file, int language) {
  auto document = ReadTomlFile(folder / (TitleIdText(title_id) + ".info.toml"));
  if (!document) return std::nullopt;
  const auto* list = document->get_as<toml::array>("achievements");
  if (!list) return std::nullopt;
  const std::string code = AchievementLanguageCode(language);
  const std::string default_language = ReadString(*document, "default_language", "en");
  const auto unlocks = ReadTomlFile(unlock_file);
  const toml::table* unlocked = unlocks ? unlocks->get_as<toml::table>("unlocked") : nullptr;

  AchievementsInfo info;
  for (const auto& element : *list) {
    const auto* table = element.as_table();
    if (!table) continue;
    Achievement achievement;
    achievement.id = static_cast<uint32_t>(Number(*table, "id"));
    achievement.gamerscore = static_cast<int32_t>(Number(*table, "gamerscore"));
    achievement.flags = static_cast<uint32_t>(Number(*table, "flags"));
    achievement.label = Text(*table, "label", code, default_language);
    achievement.description = Text(*table, "description", code, default_language);
    achievement.unachieved_description = Text(*table, "unachieved_description", code, default_language);
    achievement.unlocked_at = UnlockTime(unlocked, achievement.id);
    achievement.icon = Icon(*table, folder);
    info.total_gamerscore = SaturatingAdd(info.total_gamerscore, achievement.gamerscore);
    if (achievement.unlocked_at != 0) {
      ++info.unlocked_count;
      info.unlocked_gamerscore = SaturatingAdd(info.unlocked_gamerscore, achievement.gamerscore);
    }
    info.achievements.push_back(std::move(achievement));
  }
  return info;
}

std::string FormatDate(uint64_t filetime, int language) {
  if (filetime < static_cast<uint64_t>(kFiletimeUnixEpoch)) return {};
  const auto local = platform::LocalCalendarTime(static_cast<int64_t>((filetime - kFiletimeUnixEpoch) / 10'000'000));
  if (!local) return {};
  const int day = local->tm_mday;
  const int month = local->tm_mon + 1;
  const int year = local->tm_year + 1900;
  char buffer[64];
  if (language == 3) {
    std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", day, month, year);
  } else if (language == 1) {
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", month, day, year);
  } else {
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", day, month, year);
  }
  return buffer;
}

}  // namespace launcher
