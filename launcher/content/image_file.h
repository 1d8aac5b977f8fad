// A file read at absolute offsets (a disc image): opened read-only, its size known, reads that
// either deliver every byte asked for or say why not. Closed with the object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace launcher {

class ImageFile {
 public:
  enum class Access { Random, Sequential };

  ImageFile() = default;
  ImageFile(const std::filesystem::path& path, Access access);
  ~ImageFile();
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // The errno of a failed open or read; 0 when a read stopped at the end of the file.
  int Error() const { return error_; }
  // The size in bytes; 0 when it cannot be read.
  uint64_t Size() const { return size_; }
  // True when the range lies wholly inside the file.
  bool Holds(uint64_t offset, uint64_t length) const { return offset <= size_ && length <= size_ - offset; }
  // Reads exactly `length` bytes at `offset`; false on a failed or short read.
  bool ReadAt(uint64_t offset, void* buffer, size_t length);
  // Copies up to `length` bytes at `offset` to the open file `outFd`, at its position, inside the
  // kernel (no pass through this process); returns how many were copied. Fewer than asked when the
  // copy stopped: the caller goes on with ReadAt, which tells why. `unsupported` is set when the
  // system cannot copy between these files at all (another file system, an older kernel).
  size_t CopyTo(uint64_t offset, int outFd, size_t length, bool& unsupported);

 private:
  int fd_ = -1;
  int error_ = 0;
  uint64_t size_ = 0;
};

}  // namespace launcher
