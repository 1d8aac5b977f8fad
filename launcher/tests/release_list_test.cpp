#include "update/release_list.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "release_server.h"

namespace launcher {
namespace {

TEST(ReleaseList, ParsesVersions) {
  struct Case {
    const char* text;
    int32_t major, minor, patch;
    bool valid, prerelease;
  } cases[] = {
      {"v0.4.0", 0, 4, 0, true, false},   {"1.2-beta", 1, 2, 0, true, true},
      {"1.2.3-rc1", 1, 2, 3, true, true}, {"1", 1, 0, 0, false, false},
      {"v", 0, 0, 0, false, false},       {"", 0, 0, 0, false, false},
      {"1.2.3.4", 1, 2, 3, true, false},  {"1234567.1", 123456, 0, 0, false, false},
      {"V2.10", 2, 10, 0, true, false},   {"1.x", 1, 0, 0, false, false},
      {"1.2.", 1, 2, 0, true, false},     {"999999.1", 999999, 1, 0, true, false},
  };
  for (const Case& c : cases) {
    const Version v = ParseVersion(c.text);
    EXPECT_EQ(v.major, c.major) << c.text;
    EXPECT_EQ(v.minor, c.minor) << c.text;
    EXPECT_EQ(v.patch, c.patch) << c.text;
    EXPECT_EQ(v.valid, c.valid) << c.text;
    EXPECT_EQ(v.prerelease, c.prerelease) << c.text;
  }
}

nlohmann::json ReleaseJson(const std::string& tag, nlohmann::json assets = nlohmann::json::array()) {
  return {{"tag_name", tag},          {"name", "Release " + tag}, {"body", "## Notes"},
          {"published_at", "2026-11-02T10:20:30Z"}, {"html_url", "https://example.invalid/" + tag},
          {"draft", false},           {"prerelease", false},      {"assets", assets}};
}

nlohmann::json Asset(const std::string& name, const std::string& digest = "") {
  nlohmann::json asset = {{"name", name}, {"browser_download_url", "https://example.invalid/dl/" + name}, {"size", 1234}};
  if (!digest.empty()) asset["digest"] = digest;
  return asset;
}

std::vector<std::string> Tags(const UpdateCheck& check) {
  std::vector<std::string> tags;
  for (const Release& r : check.releases) tags.push_back(r.tag);
  return tags;
}

TEST(ReleaseList, SortsNewestFirstAndSkipsWhatIsNotARelease) {
  nlohmann::json list = nlohmann::json::array();
  nlohmann::json draft = ReleaseJson("v9.0.0");
  draft["draft"] = true;
  nlohmann::json pre = ReleaseJson("v8.0.0");
  pre["prerelease"] = true;
  nlohmann::json oddFlag = ReleaseJson("v0.3.0");
  oddFlag["draft"] = "yes";  // not a boolean: read as not a draft
  list.push_back(draft);
  list.push_back(pre);
  list.push_back(ReleaseJson("v0.5.0"));
  list.push_back(42);
  list.push_back(ReleaseJson("0.10.0"));
  list.push_back(ReleaseJson("nightly"));
  list.push_back(ReleaseJson("v0.4.1"));
  list.push_back(oddFlag);
  const UpdateCheck check = ReadReleaseList(list.dump());
  ASSERT_TRUE(check.ok);
  EXPECT_EQ(Tags(check), (std::vector<std::string>{"0.10.0", "v0.5.0", "v0.4.1", "v0.3.0"}));
  const Release& first = check.releases.front();
  EXPECT_EQ(first.name, "Release 0.10.0");
  EXPECT_EQ(first.body, "## Notes");
  EXPECT_EQ(first.published, "2026-11-02T10:20:30Z");
  EXPECT_EQ(first.page, "https://example.invalid/0.10.0");
  EXPECT_TRUE(first.archiveName.empty());
  EXPECT_EQ(first.archiveSize, 0u);
}

TEST(ReleaseList, OneObjectIsAListOfOne) {
  const UpdateCheck check = ReadReleaseList(ReleaseJson("v1.0.0").dump());
  ASSERT_TRUE(check.ok);
  EXPECT_EQ(Tags(check), std::vector<std::string>{"v1.0.0"});
}

TEST(ReleaseList, AnswersThatAreNotAList) {
  for (const char* body : {"", "[{\"tag_name\": \"v1.0", "\"text\"", "12", "null"}) {
    const UpdateCheck check = ReadReleaseList(body);
    EXPECT_FALSE(check.ok) << body;
    EXPECT_EQ(check.error, "unexpected answer") << body;
  }
  const UpdateCheck empty = ReadReleaseList("[]");
  EXPECT_TRUE(empty.ok);
  EXPECT_TRUE(empty.releases.empty());
}

TEST(ReleaseList, ChoosesTheArchiveAndItsChecksum) {
  struct Case {
    std::vector<std::string> names;
    const char* archive;
    const char* checksum;
  } cases[] = {
      {{"notes.txt", "Build.ZIP", "linux.zip", "app-windows.zip", "app-windows.zip.sha256"}, "app-windows.zip",
       "https://example.invalid/dl/app-windows.zip.sha256"},
      {{"Build.ZIP", "linux.zip"}, "Build.ZIP", ""},
      {{"Build.ZIP", "App-Windows.zip"}, "Build.ZIP", ""},
      {{"notes.txt", ".zip"}, ".zip", ""},
      {{"notes.txt", "zip"}, "", ""},
  };
  for (const Case& c : cases) {
    nlohmann::json assets = nlohmann::json::array();
    for (const std::string& name : c.names) assets.push_back(Asset(name));
    const UpdateCheck check = ReadReleaseList(ReleaseJson("v1.0.0", assets).dump());
    ASSERT_EQ(check.releases.size(), 1u);
    const Release& r = check.releases[0];
    EXPECT_EQ(r.archiveName, c.archive);
    EXPECT_EQ(r.checksumUrl, c.checksum);
    if (!r.archiveName.empty()) {
      EXPECT_EQ(r.archiveUrl, "https://example.invalid/dl/" + r.archiveName);
      EXPECT_EQ(r.archiveSize, 1234u);
    }
  }
}

TEST(ReleaseList, ReadsTheDigest) {
  struct Case {
    const char* digest;
    const char* sha;
  } cases[] = {{"sha256:AB12", "ab12"}, {"SHA256:ab12", ""}, {"sha256:", ""}, {"md5:ab12", ""}};
  for (const Case& c : cases) {
    const UpdateCheck check =
        ReadReleaseList(ReleaseJson("v1.0.0", nlohmann::json::array({Asset("r.zip", c.digest)})).dump());
    EXPECT_EQ(check.releases.at(0).archiveSha256, c.sha) << c.digest;
  }
  nlohmann::json odd = Asset("r.zip");
  odd["size"] = "big";
  EXPECT_EQ(ReadReleaseList(ReleaseJson("v1.0.0", nlohmann::json::array({odd})).dump()).releases.at(0).archiveSize, 0u);
}

TEST(ReleaseList, OffersOnlyTheNewestWhenItIsNewer) {
  UpdateCheck check = ReadReleaseList(nlohmann::json::array({ReleaseJson("1.2.0-beta"), ReleaseJson("1.2.0")}).dump());
  ASSERT_EQ(Tags(check), (std::vector<std::string>{"1.2.0", "1.2.0-beta"}));
  EXPECT_EQ(check.NewerRelease(ParseVersion("1.2.0-beta")), &check.releases[0]);
  EXPECT_EQ(check.NewerRelease(ParseVersion("1.2.0")), nullptr);

  check = ReadReleaseList(nlohmann::json::array({ReleaseJson("1.2.0-beta")}).dump());
  EXPECT_EQ(check.NewerRelease(ParseVersion("1.2.0")), nullptr);

  check = ReadReleaseList(nlohmann::json::array({ReleaseJson("v0.4.0"), ReleaseJson("v0.3.9")}).dump());
  EXPECT_EQ(check.NewerRelease(ParseVersion("0.4.0")), nullptr);
  EXPECT_EQ(check.FindRelease(ParseVersion("0.4.0")), &check.releases[0]);
  EXPECT_EQ(check.FindRelease(ParseVersion("0.4.0-x")), nullptr);
  EXPECT_EQ(UpdateCheck{}.NewerRelease(ParseVersion("0.1")), nullptr);
}

TEST(ReleaseList, JsonStringAndLowerCase) {
  const nlohmann::json object = {{"a", "text"}, {"n", 5}};
  EXPECT_EQ(JsonString(object, "a"), "text");
  EXPECT_EQ(JsonString(object, "n"), "");
  EXPECT_EQ(JsonString(object, "missing"), "");
  EXPECT_EQ(JsonString(nlohmann::json::array({"a"}), "a"), "");
  EXPECT_EQ(ToLowerCopy("AbC-12\xC3\x84"), "abc-12\xC3\x84");
}

TEST(ReleaseList, FetchesFromTheService) {
  test::ReleaseServer server;
  server.Serve("/releases", nlohmann::json::array({ReleaseJson("v0.5.0")}).dump());
  server.Serve("/limited", "{\"message\":\"API rate limit exceeded\"}", 403, {{"X-RateLimit-Remaining", "0"}});
  server.Serve("/gone", "", 500);

  const UpdateCheck good = FetchReleases(server.Url("/releases?per_page=20"));
  EXPECT_TRUE(good.ok);
  EXPECT_EQ(Tags(good), std::vector<std::string>{"v0.5.0"});
  EXPECT_EQ(server.LastHeader("Accept"), "application/vnd.github+json");

  const UpdateCheck limited = FetchReleases(server.Url("/limited"));
  EXPECT_FALSE(limited.ok);
  EXPECT_TRUE(limited.rateLimited);
  EXPECT_EQ(limited.error, "HTTP 403");

  EXPECT_EQ(FetchReleases(server.Url("/gone")).error, "HTTP 500");
  const UpdateCheck down = FetchReleases("http://127.0.0.1:9/releases");
  EXPECT_FALSE(down.ok);
  EXPECT_FALSE(down.error.empty());
  EXPECT_TRUE(down.releases.empty());
}

TEST(ReleaseList, BuiltInAddressesShareOneRepository) {
  EXPECT_EQ(BuiltInReleaseListUrl(), "https://api.github.com/repos/Tarvosin/VeskaraRecomp/releases?per_page=20");
  EXPECT_EQ(ReleasesWebPageUrl(), "https://github.com/Tarvosin/VeskaraRecomp/releases");
}

}  // namespace
}  // namespace launcher
