// The launcher's releases as the release service lists them: the list fetched and read newest
// first, and the version arithmetic that decides whether one is newer than the running launcher.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace launcher {

// Where the port's releases are published. The release list and the releases web page are made
// from these; `--launcher_update_url` replaces the list's address.
inline constexpr const char* kReleaseServiceHost = "api.github.com";
inline constexpr const char* kReleaseWebHost = "github.com";
inline constexpr const char* kReleaseOwner = "Tarvosin";
inline constexpr const char* kReleaseRepository = "VeskaraRecomp";
std::string BuiltInReleaseListUrl();
std::string ReleasesWebPageUrl();

struct Version {
  int32_t major = 0, minor = 0, patch = 0;
  bool valid = false;       // at least two numbers were read
  bool prerelease = false;  // "-" follows the numbers
};
// Major, minor, patch; then a prerelease is older than the same numbers without it.
bool operator<(const Version& a, const Version& b);
inline bool operator>(const Version& a, const Version& b) { return b < a; }

// An optional leading v or V, then up to three dot-separated numbers of at most six digits.
Version ParseVersion(const std::string& text);

struct Release {
  std::string tag;
  Version version;
  std::string name;
  std::string body;       // the release notes, Markdown
  std::string published;  // ISO 8601, UTC
  std::string page;       // the release's web page
  std::string archiveName;
  std::string archiveUrl;
  uint64_t archiveSize = 0;
  std::string archiveSha256;  // lower-case hexadecimal; empty when the list gives none
  std::string checksumUrl;    // the archive's ".sha256" file; empty when there is none
};

struct UpdateCheck {
  bool ok = false;
  bool rateLimited = false;
  std::string error;
  std::vector<Release> releases;  // newest first

  // The newest release when the running version is older; none otherwise.
  const Release* NewerRelease(const Version& running) const;
  // The first release of exactly that version.
  const Release* FindRelease(const Version& version) const;
};

// Fetches and reads the release list (blocking; the body of the check task).
UpdateCheck FetchReleases(const std::string& releaseListUrl);
// Reads a release list's JSON text: the part of the check after the transfer.
UpdateCheck ReadReleaseList(const std::string& body);

// The member's text when `value` is an object with that string member; empty otherwise.
std::string JsonString(const nlohmann::json& value, const char* key);
std::string ToLowerCopy(std::string text);

}  // namespace launcher
