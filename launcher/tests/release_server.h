// A real HTTP server of the tests' own on 127.0.0.1: release lists, archives, checksum files, a
// rate-limit answer, and slow or broken downloads. It serves what a test gives it, and nothing
// ever leaves the machine.
#pragma once

#include <httplib.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace launcher::test {

class ReleaseServer {
 public:
  ReleaseServer() {
    server_.Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
      std::function<void(const httplib::Request&, httplib::Response&)> handler;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ++hits_[request.path];
        lastHeaders_ = request.headers;
        const auto it = routes_.find(request.path);
        if (it != routes_.end()) handler = it->second;
      }
      if (handler)
        handler(request, response);
      else
        response.status = 404;
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ReleaseServer() {
    server_.stop();
    thread_.join();
  }

  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  void Route(const std::string& path, std::function<void(const httplib::Request&, httplib::Response&)> handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    routes_[path] = std::move(handler);
  }
  // A plain answer: status, body, content type and extra headers.
  void Serve(const std::string& path, const std::string& body, int status = 200,
             std::multimap<std::string, std::string> headers = {}) {
    Route(path, [=](const httplib::Request&, httplib::Response& response) {
      response.status = status;
      for (const auto& [name, value] : headers) response.set_header(name, value);
      response.set_content(body, "application/octet-stream");
    });
  }
  // A body that announces `announced` bytes and sends only `body` before the connection closes.
  void ServeBroken(const std::string& path, const std::string& body, size_t announced) {
    Route(path, [=](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(announced, "application/octet-stream",
                                    [body](size_t offset, size_t, httplib::DataSink& sink) {
                                      if (offset < body.size()) sink.write(body.data() + offset, body.size() - offset);
                                      return offset < body.size();
                                    });
    });
  }
  // A body sent in chunks without a length, `pause` between chunks, until it is all sent.
  void ServeSlow(const std::string& path, const std::string& body, size_t chunk, std::chrono::milliseconds pause) {
    Route(path, [=](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("application/octet-stream",
                                            [=](size_t offset, httplib::DataSink& sink) {
                                              if (offset >= body.size()) {
                                                sink.done();
                                                return true;
                                              }
                                              std::this_thread::sleep_for(pause);
                                              const size_t n = std::min(chunk, body.size() - offset);
                                              return sink.write(body.data() + offset, n);
                                            });
    });
  }

  int Hits(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    return hits_[path];
  }
  std::string LastHeader(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = lastHeaders_.find(name);
    return it == lastHeaders_.end() ? std::string() : it->second;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, std::function<void(const httplib::Request&, httplib::Response&)>> routes_;
  std::map<std::string, int> hits_;
  httplib::Headers lastHeaders_;
};

}  // namespace launcher::test
