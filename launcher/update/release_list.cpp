#include "update/release_list.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "update/http_client.h"

namespace launcher {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A member read as a boolean: false when absent or of another type.
bool JsonFlag(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

uint64_t JsonSize(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_number_unsigned() ? it->get<uint64_t>() : 0;
}

bool EndsWithZip(const std::string& name) {
  if (name.size() < 4) return false;
  return ToLowerCopy(name.substr(name.size() - 4)) == ".zip";
}

void ChooseArchive(const nlohmann::json& assets, Release& release) {
  const nlohmann::json* chosen = nullptr;
  for (const nlohmann::json& asset : assets) {
    const std::string name = JsonString(asset, "name");
    if (!EndsWithZip(name)) continue;
    if (!chosen || (name.size() >= 7 && name.find("windows") != std::string::npos)) chosen = &asset;
  }
  if (!chosen) return;
  release.archiveName = JsonString(*chosen, "name");
  release.archiveUrl = JsonString(*chosen, "browser_download_url");
  release.archiveSize = JsonSize(*chosen, "size");
  const std::string digest = JsonString(*chosen, "digest");
  if (digest.size() > 6 && digest.rfind("sha256:", 0) == 0) release.archiveSha256 = ToLowerCopy(digest.substr(7));
  for (const nlohmann::json& asset : assets)
    if (JsonString(asset, "name") == release.archiveName + ".sha256")
      release.checksumUrl = JsonString(asset, "browser_download_url");
}

}  // namespace

std::string BuiltInReleaseListUrl() {
  return std::string("https://") + kReleaseServiceHost + "/repos/" + kReleaseOwner + "/" + kReleaseRepository +
         "/releases?per_page=20";
}

std::string ReleasesWebPageUrl() {
  return std::string("https://") + kReleaseWebHost + "/" + kReleaseOwner + "/" + kReleaseRepository + "/releases";
}

bool operator<(const Version& a, const Version& b) {
  if (a.major != b.major) return a.major < b.major;
  if (a.minor != b.minor) return a.minor < b.minor;
  if (a.patch != b.patch) return a.patch < b.patch;
  return a.prerelease && !b.prerelease;
}

Version ParseVersion(const std::string& text) {
  Version v;
  if (text.empty()) return v;
  size_t i = 0;
  if (text[i] == 'v' || text[i] == 'V') ++i;
  int32_t* numbers[3] = {&v.major, &v.minor, &v.patch};
  int read = 0;
  while (read < 3 && i < text.size() && IsDigit(text[i])) {
    int32_t value = 0;
    while (i < text.size() && IsDigit(text[i]) && value <= 99999) value = value * 10 + (text[i++] - '0');
    *numbers[read++] = value;
    if (i >= text.size() || text[i] != '.') break;
    ++i;  // a full stop: past it either the next number starts or the parse ends
    if (read == 3) break;
  }
  v.valid = read >= 2;
  v.prerelease = i < text.size() && text[i] == '-';
  return v;
}

const Release* UpdateCheck::NewerRelease(const Version& running) const {
  if (releases.empty() || !(running < releases.front().version)) return nullptr;
  return &releases.front();
}

const Release* UpdateCheck::FindRelease(const Version& version) const {
  for (const Release& release : releases) {
    const Version& v = release.version;
    if (v.major == version.major && v.minor == version.minor && v.patch == version.patch &&
        v.prerelease == version.prerelease)
      return &release;
  }
  return nullptr;
}

std::string JsonString(const nlohmann::json& value, const char* key) {
  if (!value.is_object()) return {};
  const auto it = value.find(key);
  return it != value.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string ToLowerCopy(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

UpdateCheck ReadReleaseList(const std::string& body) {
  UpdateCheck check;
  nlohmann::json list = nlohmann::json::parse(body, nullptr, false);
  if (list.is_object()) list = nlohmann::json::array({std::move(list)});
  if (!list.is_array()) {
    check.error = "unexpected answer";
    return check;
  }
  for (const nlohmann::json& item : list) {
    if (!item.is_object() || JsonFlag(item, "draft") || JsonFlag(item, "prerelease")) continue;
    Release release;
    release.tag = JsonString(item, "tag_name");
    release.version = ParseVersion(release.tag);
    if (!release.version.valid) continue;
    release.name = JsonString(item, "name");
    release.body = JsonString(item, "body");
    release.published = JsonString(item, "published_at");
    release.page = JsonString(item, "html_url");
    const auto assets = item.find("assets");
    if (assets != item.end() && assets->is_array()) ChooseArchive(*assets, release);
    check.releases.push_back(std::move(release));
  }
  std::sort(check.releases.begin(), check.releases.end(),
            [](const Release& a, const Release& b) { return b.version < a.version; });
  check.ok = true;
  return check;
}

UpdateCheck FetchReleases(const std::string& releaseListUrl) {
  const HttpText answer = HttpGetText(releaseListUrl, "application/vnd.github+json");
  if (answer.status != 200) {
    UpdateCheck check;
    check.rateLimited = answer.rateLimited;
    check.error = !answer.error.empty() ? answer.error : "HTTP " + std::to_string(answer.status);
    return check;
  }
  return ReadReleaseList(answer.body);
}

}  // namespace launcher
