#include "services.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <algorithm>
#include <cstdint>
#include <tuple>

namespace launcher {

std::optional<AchievementsInfo> ReadAchievementsInfo(const std::filesystem::path&, int) { return std::nullopt; }

std::optional<GameIcon> LoadGameIcon(const std::filesystem::path&) { return std::nullopt; }

UpdateCheck FetchReleases(const std::string&) {
  UpdateCheck check;
  check.error = "the update service is not available in this build";
  return check;
}

Version ParseVersion(const std::string& text) {
  Version v;
  size_t i = 0;
  if (i < text.size() && (text[i] == 'v' || text[i] == 'V')) ++i;
  int32_t* parts[3] = {&v.major, &v.minor, &v.patch};
  int count = 0;
  while (count < 3 && i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    int64_t value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      value = std::min<int64_t>(value * 10 + (text[i] - '0'), INT32_MAX);
      ++i;
    }
    *parts[count++] = static_cast<int32_t>(value);
    if (count < 3 && i + 1 < text.size() && text[i] == '.' && std::isdigit(static_cast<unsigned char>(text[i + 1])))
      ++i;
    else
      break;
  }
  v.valid = count >= 2;
  v.prerelease = i < text.size() && text[i] == '-';
  return v;
}

const Release* UpdateCheck::NewerRelease(const Version& running) const {
  if (releases.empty()) return nullptr;
  const Version first = ParseVersion(releases.front().tag);
  if (!first.valid) return nullptr;
  const auto key = [](const Version& v) { return std::make_tuple(v.major, v.minor, v.patch); };
  if (key(first) > key(running)) return &releases.front();
  if (key(first) == key(running) && running.prerelease && !first.prerelease) return &releases.front();
  return nullptr;
}

std::string FormatDate(int64_t fileTime, int language) {
  constexpr int64_t kEpochDifference = 116444736000000000LL;  // 1601 to 1970 in 100 ns
  if (fileTime < kEpochDifference) return {};
  const std::time_t seconds = static_cast<std::time_t>((fileTime - kEpochDifference) / 10000000);
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return {};
  char text[32];
  if (language == 3)
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
  else if (language == 1)
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
  else
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
  return text;
}

}  // namespace launcher
