#include "content/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace launcher {

ImageFile::ImageFile(const std::filesystem::path& path, Access access) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  struct stat info {};
  if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
    size_ = static_cast<uint64_t>(info.st_size);
  } else if (::fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
    // A folder opens read-only on Linux but is no image.
    ::close(fd_);
    fd_ = -1;
    error_ = EISDIR;
    return;
  }
  ::posix_fadvise(fd_, 0, 0, access == Access::Sequential ? POSIX_FADV_SEQUENTIAL : POSIX_FADV_RANDOM);
}

ImageFile::~ImageFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool ImageFile::ReadAt(uint64_t offset, void* buffer, size_t length) {
  auto* out = static_cast<uint8_t*>(buffer);
  while (length > 0) {
    const ssize_t n = ::pread(fd_, out, length, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    if (n == 0) {
      error_ = 0;
      return false;
    }
    out += n;
    offset += static_cast<uint64_t>(n);
    length -= static_cast<size_t>(n);
  }
  return true;
}

size_t ImageFile::CopyTo(uint64_t offset, int outFd, size_t length, bool& unsupported) {
  unsupported = false;
  size_t copied = 0;
  loff_t at = static_cast<loff_t>(offset);
  while (copied < length) {
    const ssize_t n = ::copy_file_range(fd_, &at, outFd, nullptr, length - copied, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      unsupported = copied == 0 && (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP ||
                                    errno == EBADF || errno == EPERM);
      break;
    }
    if (n == 0) break;
    copied += static_cast<size_t>(n);
  }
  return copied;
}

}  // namespace launcher
