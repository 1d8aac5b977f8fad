// The launcher's small HTTP client for its release service: a document fetched as text, and a file
// downloaded with progress, cancellation and a size limit. Every call blocks and belongs on a
// background thread. Failures come back as English texts, never as exceptions.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace launcher {

struct HttpText {
  int32_t status = 0;  // 0 when no response arrived or reading it failed
  std::string body;    // as received
  std::string error;   // empty on success
  bool rateLimited = false;  // 403 or 429 with no requests remaining
};

// The largest document read as text (a release list is a few hundred kilobytes).
inline constexpr uint64_t kHttpTextLimit = uint64_t{16} << 20;

// GETs `url` (http or https only). `accept`, when not null, is sent as the Accept header. Bodies
// beyond `maxBytes` are refused.
HttpText HttpGetText(const std::string& url, const char* accept, uint64_t maxBytes = kHttpTextLimit);

// Downloads `url` into `target`. The bytes go to a temporary file beside it, which takes the
// target's name only when the whole body arrived; nothing is left behind otherwise. `progress`
// gets the bytes written so far and the announced length (0 when none) after every block.
// Cancelling leaves `error` untouched. A body announced or arriving larger than `maxBytes` fails.
using DownloadProgress = std::function<void(uint64_t done, uint64_t total)>;
bool DownloadFile(const std::string& url, const std::filesystem::path& target, const DownloadProgress& progress,
                  const std::atomic<bool>& cancel, std::string& error, uint64_t maxBytes);

// The agent the launcher names itself with: its name with hyphens for spaces, a slash, the version.
std::string HttpUserAgent();

}  // namespace launcher
