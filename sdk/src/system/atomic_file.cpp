#include "atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kit::system::detail {
namespace {

// Writes through a descriptor that writer fills; the temporary goes away on any failure.
template <typename Writer>
bool Replace(const std::filesystem::path& target, std::string& error, Writer&& writer) {
  std::error_code ec;
  std::filesystem::create_directories(target.parent_path(), ec);
  if (ec) {
    error = "cannot create " + target.parent_path().string() + ": " + ec.message();
    return false;
  }
  std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    error = "cannot create a file in " + target.parent_path().string() + ": " + std::strerror(errno);
    return false;
  }
  bool ok = writer(fd, error);
  if (ok && fsync(fd) != 0) {
    error = std::string("cannot flush: ") + std::strerror(errno);
    ok = false;
  }
  if (close(fd) != 0 && ok) {
    error = std::string("cannot close: ") + std::strerror(errno);
    ok = false;
  }
  if (ok && std::rename(name.data(), target.c_str()) != 0) {
    error = "cannot move into place " + target.string() + ": " + std::strerror(errno);
    ok = false;
  }
  if (!ok) unlink(name.data());
  return ok;
}

bool WriteAll(int fd, const uint8_t* data, size_t size, std::string& error) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::string("cannot write: ") + std::strerror(errno);
      return false;
    }
    data += n;
    size -= size_t(n);
  }
  return true;
}

}  // namespace

bool WriteFileReplacing(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                        std::string& error) {
  return Replace(target, error, [&](int fd, std::string& e) {
    return WriteAll(fd, bytes.data(), bytes.size(), e);
  });
}

bool CopyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target,
                       std::string& error) {
  const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = "cannot open " + source.string() + ": " + std::strerror(errno);
    return false;
  }
  const bool ok = Replace(target, error, [&](int fd, std::string& e) {
    std::vector<uint8_t> buffer(1 << 20);
    for (;;) {
      const ssize_t n = read(in, buffer.data(), buffer.size());
      if (n == 0) return true;
      if (n < 0) {
        if (errno == EINTR) continue;
        e = "cannot read " + source.string() + ": " + std::strerror(errno);
        return false;
      }
      if (!WriteAll(fd, buffer.data(), size_t(n), e)) return false;
    }
  });
  close(in);
  return ok;
}

}  // namespace kit::system::detail
