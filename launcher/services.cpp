#include "services.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <algorithm>
#include <cstdint>
#include <tuple>

namespace launcher {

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

}  // namespace launcher
