#include "update/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "version.h"

namespace launcher {

namespace {

constexpr long kConnectTimeoutMs = 15000;
constexpr long kStallSeconds = 60;  // a response that sends nothing for this long has failed
constexpr size_t kDownloadBlock = 1 << 20;

// Trailing line breaks, spaces and full stops go, so that the text can sit inside a sentence.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  return text;
}

// What one response said about itself. With redirects the last response's headers count.
struct Response {
  int32_t status = 0;
  uint64_t contentLength = 0;
  bool haveRemaining = false;
  uint64_t remaining = 0;
};

bool HeaderIs(const std::string& line, const char* name, std::string& value) {
  const size_t length = std::char_traits<char>::length(name);
  if (line.size() <= length || line[length] != ':') return false;
  for (size_t i = 0; i < length; ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return false;
  value = line.substr(length + 1);
  value.erase(0, value.find_first_not_of(" \t"));
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.pop_back();
  return true;
}

bool ParseDecimal(const std::string& text, uint64_t& value) {
  if (text.empty() || text.size() > 19) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  Response& response = *static_cast<Response*>(user);
  const std::string line(data, size * count);
  std::string value;
  if (line.rfind("HTTP/", 0) == 0) {
    response = Response{};
    const size_t space = line.find(' ');
    if (space != std::string::npos) response.status = std::atoi(line.c_str() + space + 1);
  } else if (HeaderIs(line, "content-length", value)) {
    ParseDecimal(value, response.contentLength);
  } else if (HeaderIs(line, "x-ratelimit-remaining", value)) {
    response.haveRemaining = ParseDecimal(value, response.remaining);
  }
  return size * count;
}

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// One GET set up as the release service expects it. The body goes to `write`.
class Transfer {
 public:
  Transfer(const std::string& url, const char* accept, curl_write_callback write, void* writeUser) {
    InitCurlOnce();
    curl_.reset(curl_easy_init());
    if (!curl_) return;
    CURL* c = curl_.get();
    headers_.reset(curl_slist_append(nullptr, "X-GitHub-Api-Version: 2022-11-28"));
    if (accept) headers_.reset(curl_slist_append(headers_.release(), (std::string("Accept: ") + accept).c_str()));
    agent_ = HttpUserAgent();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers_.get());
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent_.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer_);
    // Only the web's own protocols, also after a redirect (release downloads are redirected).
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    // A proxy of the environment never sees requests to this machine.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &response_);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, writeUser);
  }

  CURL* Handle() { return curl_.get(); }
  const Response& response() const { return response_; }

  // Runs the transfer; the error text of a failure, empty on success.
  std::string Perform() {
    if (!curl_) return "the network library could not be started";
    const CURLcode result = curl_easy_perform(curl_.get());
    if (result == CURLE_OK) return {};
    return Trimmed(errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(result));
  }

 private:
  std::unique_ptr<CURL, CurlDeleter> curl_;
  std::unique_ptr<curl_slist, ListDeleter> headers_;
  std::string agent_;
  Response response_;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
};

struct TextSink {
  std::string* body;
  uint64_t limit;
  bool tooLarge = false;
};

size_t OnText(char* data, size_t size, size_t count, void* user) {
  TextSink& sink = *static_cast<TextSink*>(user);
  if (sink.body->size() + size * count > sink.limit) {
    sink.tooLarge = true;
    return 0;
  }
  sink.body->append(data, size * count);
  return size * count;
}

struct FileSink {
  FILE* file = nullptr;
  Transfer* transfer = nullptr;
  const DownloadProgress* progress = nullptr;
  const std::atomic<bool>* cancel = nullptr;
  uint64_t limit = 0;
  uint64_t written = 0;
  std::vector<char> block;
  bool notOk = false;      // the response is not the file
  bool tooLarge = false;
  bool writeFailed = false;
  int writeErrno = 0;
  bool cancelled = false;

  bool Flush() {
    if (block.empty()) return true;
    if (std::fwrite(block.data(), 1, block.size(), file) != block.size() || std::fflush(file) != 0) {
      writeFailed = true;
      writeErrno = errno;
      return false;
    }
    written += block.size();
    block.clear();
    (*progress)(written, transfer->response().contentLength);
    return true;
  }
};

size_t OnFileData(char* data, size_t size, size_t count, void* user) {
  FileSink& sink = *static_cast<FileSink*>(user);
  const size_t bytes = size * count;
  const Response& response = sink.transfer->response();
  if (response.status != 200) {
    sink.notOk = true;
    return 0;
  }
  if (sink.cancel->load()) {
    sink.cancelled = true;
    return 0;
  }
  if (response.contentLength > sink.limit || sink.written + sink.block.size() + bytes > sink.limit) {
    sink.tooLarge = true;
    return 0;
  }
  // Whole blocks of at most a mebibyte go to the file, each with a progress report.
  for (size_t taken = 0; taken < bytes;) {
    const size_t n = std::min(bytes - taken, kDownloadBlock - sink.block.size());
    sink.block.insert(sink.block.end(), data + taken, data + taken + n);
    taken += n;
    if (sink.block.size() == kDownloadBlock && !sink.Flush()) return 0;
  }
  return bytes;
}

int OnDownloadProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  FileSink& sink = *static_cast<FileSink*>(user);
  if (sink.cancel->load()) {
    sink.cancelled = true;
    return 1;
  }
  return 0;
}

}  // namespace

std::string HttpUserAgent() {
  std::string agent = std::string(kLauncherName) + "/" + kReleaseVersion;
  std::replace(agent.begin(), agent.end(), ' ', '-');
  return agent;
}

HttpText HttpGetText(const std::string& url, const char* accept, uint64_t maxBytes) {
  HttpText result;
  TextSink sink{&result.body, maxBytes};
  Transfer transfer(url, accept, OnText, &sink);
  const std::string error = transfer.Perform();
  const Response& response = transfer.response();
  result.rateLimited = (response.status == 403 || response.status == 429) && response.haveRemaining &&
                       response.remaining == 0;
  if (!error.empty()) {
    result.error = sink.tooLarge ? "the answer is larger than " + std::to_string(maxBytes) + " bytes" : error;
    return result;
  }
  result.status = response.status;
  return result;
}

bool DownloadFile(const std::string& url, const std::filesystem::path& target, const DownloadProgress& progress,
                  const std::atomic<bool>& cancel, std::string& error, uint64_t maxBytes) {
  std::filesystem::path partial = target;
  partial += ".part";
  FileSink sink;
  sink.progress = &progress;
  sink.cancel = &cancel;
  sink.limit = maxBytes;
  sink.block.reserve(kDownloadBlock);
  Transfer transfer(url, "application/octet-stream", OnFileData, &sink);
  sink.transfer = &transfer;
  sink.file = std::fopen(partial.c_str(), "wb");
  if (!sink.file) {
    error = Trimmed(std::strerror(errno));
    return false;
  }
  curl_easy_setopt(transfer.Handle(), CURLOPT_XFERINFOFUNCTION, OnDownloadProgress);
  curl_easy_setopt(transfer.Handle(), CURLOPT_XFERINFODATA, &sink);
  curl_easy_setopt(transfer.Handle(), CURLOPT_NOPROGRESS, 0L);
  const std::string failure = transfer.Perform();
  if (!sink.writeFailed) sink.Flush();  // what arrived counts, also for a body that ended early
  const bool closed = std::fclose(sink.file) == 0;
  const Response& response = transfer.response();
  const auto discard = [&] {
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    return false;
  };
  if (sink.cancelled) return discard();
  if (response.status != 200 && response.status != 0) {
    error = "HTTP " + std::to_string(response.status);
    return discard();
  }
  if (sink.writeFailed || !closed) {
    error = Trimmed(std::strerror(sink.writeFailed ? sink.writeErrno : errno));
    return discard();
  }
  if (sink.tooLarge) {
    error = "the download is larger than " + std::to_string(maxBytes) + " bytes";
    return discard();
  }
  const uint64_t announced = response.contentLength;
  if (announced != 0 && announced != sink.written) {
    error = "the download ended early (" + std::to_string(sink.written) + " of " + std::to_string(announced) + " bytes)";
    return discard();
  }
  if (!failure.empty()) {
    error = failure;
    return discard();
  }
  std::error_code ec;
  std::filesystem::rename(partial, target, ec);
  if (ec) {
    error = Trimmed(ec.message());
    return discard();
  }
  return true;
}

}  // namespace launcher
