#include "update/http_client.h"

#include <gtest/gtest.h>

#include <vector>

#include "release_server.h"
#include "test_folder.h"

namespace launcher {
namespace {

using test::ReadFile;
using test::ReleaseServer;
using test::TestFolder;

constexpr uint64_t kNoLimit = uint64_t{1} << 40;

struct Download {
  bool ok = false;
  std::string error = "untouched";
  std::vector<std::pair<uint64_t, uint64_t>> progress;
};

Download Fetch(const std::string& url, const std::filesystem::path& target, uint64_t limit = kNoLimit,
               const std::atomic<bool>* cancelFlag = nullptr) {
  static const std::atomic<bool> never{false};
  Download d;
  d.ok = DownloadFile(
      url, target, [&](uint64_t done, uint64_t total) { d.progress.emplace_back(done, total); },
      cancelFlag ? *cancelFlag : never, d.error, limit);
  return d;
}

bool FolderIsEmpty(const std::filesystem::path& folder) { return std::filesystem::is_empty(folder); }

TEST(HttpClient, TextKeepsQueryAndSendsTheServiceHeaders) {
  ReleaseServer server;
  server.Route("/list", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content("page=" + request.get_param_value("page"), "text/plain");
  });
  const HttpText text = HttpGetText(server.Url("/list?page=3"), "application/vnd.github+json");
  EXPECT_EQ(text.status, 200);
  EXPECT_EQ(text.body, "page=3");
  EXPECT_EQ(text.error, "");
  EXPECT_FALSE(text.rateLimited);
  EXPECT_EQ(server.LastHeader("Accept"), "application/vnd.github+json");
  EXPECT_EQ(server.LastHeader("X-GitHub-Api-Version"), "2022-11-28");
  EXPECT_EQ(server.LastHeader("User-Agent"), "Veskara-Launcher/0.4.0");

  HttpGetText(server.Url("/list"), nullptr);
  EXPECT_NE(server.LastHeader("Accept"), "application/vnd.github+json");
}

TEST(HttpClient, AnyStatusIsAnAnswer) {
  ReleaseServer server;
  server.Serve("/missing", "{\"message\":\"Not Found\"}", 404);
  const HttpText text = HttpGetText(server.Url("/missing"), nullptr);
  EXPECT_EQ(text.status, 404);
  EXPECT_EQ(text.body, "{\"message\":\"Not Found\"}");
  EXPECT_EQ(text.error, "");
}

TEST(HttpClient, RateLimitNeedsTheRemainingCountAtZero) {
  ReleaseServer server;
  struct Case {
    int status;
    const char* remaining;  // null: no header
    bool limited;
  } cases[] = {{403, nullptr, false}, {403, "0", true}, {429, "0", true}, {429, "12", false}, {200, "0", false}};
  for (const Case& c : cases) {
    std::multimap<std::string, std::string> headers;
    if (c.remaining) headers.emplace("X-RateLimit-Remaining", c.remaining);
    server.Serve("/limited", "API rate limit exceeded", c.status, headers);
    const HttpText text = HttpGetText(server.Url("/limited"), nullptr);
    EXPECT_EQ(text.status, c.status);
    EXPECT_EQ(text.rateLimited, c.limited) << c.status << " " << (c.remaining ? c.remaining : "none");
  }
}

TEST(HttpClient, NoServerGivesStatusZeroAndAReason) {
  const HttpText text = HttpGetText("http://127.0.0.1:9/nothing", nullptr);
  EXPECT_EQ(text.status, 0);
  EXPECT_FALSE(text.error.empty());
  EXPECT_NE(text.error.back(), '.');
  EXPECT_NE(text.error.back(), '\n');
}

TEST(HttpClient, OnlyWebAddressesAreFetched) {
  const HttpText text = HttpGetText("file:///etc/hostname", nullptr);
  EXPECT_EQ(text.status, 0);
  EXPECT_TRUE(text.body.empty());
  EXPECT_FALSE(text.error.empty());
}

TEST(HttpClient, TextLargerThanItsLimitFails) {
  ReleaseServer server;
  server.Serve("/big", std::string(5000, 'x'));
  const HttpText text = HttpGetText(server.Url("/big"), nullptr, 4096);
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.error, "the answer is larger than 4096 bytes");
}

TEST(HttpClient, DownloadsWithProgressInBlocks) {
  ReleaseServer server;
  TestFolder folder;
  std::string body(3 * 1048576 + 100, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
  server.Serve("/archive.zip", body);
  const Download d = Fetch(server.Url("/archive.zip"), folder.path() / "archive.zip");
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.error, "untouched");
  EXPECT_EQ(ReadFile(folder.path() / "archive.zip"), body);
  ASSERT_FALSE(d.progress.empty());
  EXPECT_EQ(d.progress.back(), std::make_pair(uint64_t{body.size()}, uint64_t{body.size()}));
  for (size_t i = 1; i < d.progress.size(); ++i) EXPECT_LE(d.progress[i].first - d.progress[i - 1].first, 1048576u);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "archive.zip.part"));
}

TEST(HttpClient, DownloadWithoutLengthTakesWhateverArrives) {
  ReleaseServer server;
  TestFolder folder;
  server.ServeSlow("/slow.zip", std::string(10000, 's'), 2500, std::chrono::milliseconds(20));
  const Download d = Fetch(server.Url("/slow.zip"), folder.path() / "slow.zip");
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(ReadFile(folder.path() / "slow.zip").size(), 10000u);
  for (const auto& [done, total] : d.progress) EXPECT_EQ(total, 0u);
}

TEST(HttpClient, FailedDownloadsLeaveNoFile) {
  ReleaseServer server;
  TestFolder folder;
  server.Serve("/missing.zip", "not here", 404);
  server.ServeBroken("/broken.zip", std::string(10, 'b'), 20);
  server.Serve("/big.zip", std::string(4096, 'g'));
  server.ServeSlow("/big-unannounced.zip", std::string(8192, 'u'), 1024, std::chrono::milliseconds(1));
  struct Case {
    const char* path;
    uint64_t limit;
    const char* error;
  } cases[] = {
      {"/missing.zip", kNoLimit, "HTTP 404"},
      {"/broken.zip", kNoLimit, "the download ended early (10 of 20 bytes)"},
      {"/big.zip", 4000, "the download is larger than 4000 bytes"},
      {"/big-unannounced.zip", 4000, "the download is larger than 4000 bytes"},
  };
  for (const Case& c : cases) {
    const Download d = Fetch(server.Url(c.path), folder.path() / "archive.zip", c.limit);
    EXPECT_FALSE(d.ok) << c.path;
    EXPECT_EQ(d.error, c.error) << c.path;
    EXPECT_TRUE(FolderIsEmpty(folder.path())) << c.path;
  }
  const Download refused = Fetch("http://127.0.0.1:9/none.zip", folder.path() / "archive.zip");
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.error, "untouched");
  EXPECT_TRUE(FolderIsEmpty(folder.path()));
}

TEST(HttpClient, CancelledDownloadLeavesTheErrorAndNoFile) {
  ReleaseServer server;
  TestFolder folder;
  server.ServeSlow("/slow.zip", std::string(100000, 's'), 1000, std::chrono::milliseconds(5));
  const std::atomic<bool> cancel{true};
  const Download d = Fetch(server.Url("/slow.zip"), folder.path() / "slow.zip", kNoLimit, &cancel);
  EXPECT_FALSE(d.ok);
  EXPECT_EQ(d.error, "untouched");
  EXPECT_TRUE(FolderIsEmpty(folder.path()));
}

TEST(HttpClient, DownloadIntoAMissingFolderFails) {
  ReleaseServer server;
  server.Serve("/a.zip", "data");
  const Download d = Fetch(server.Url("/a.zip"), "/nonexistent/folder/a.zip");
  EXPECT_FALSE(d.ok);
  EXPECT_NE(d.error, "untouched");
}

}  // namespace
}  // namespace launcher
