#include "update/zip_reader.h"

#include <zlib.h>

#include <fstream>
#include <iterator>

#include "content/disc_image.h"

namespace launcher {

namespace {

constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kDirectorySignature = 0x02014B50;
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kDirectoryHeaderSize = 46;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kLongestComment = 65535;
constexpr uint64_t kLargestEntry = uint64_t{1} << 31;
constexpr uint8_t kUnixHost = 3;

uint16_t Read16(const std::vector<uint8_t>& b, uint64_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

uint32_t Read32(const std::vector<uint8_t>& b, uint64_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(b[at + 3]) << 24;
}

// Raw deflate data into exactly `out.size()` bytes; false when the stream is damaged, ends early
// or holds more than that.
bool InflateRaw(const uint8_t* data, uint64_t length, std::vector<uint8_t>& out) {
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  uint8_t scratch = 0;
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(length);
  stream.next_out = out.empty() ? &scratch : out.data();
  stream.avail_out = out.empty() ? 1 : static_cast<uInt>(out.size());
  const int result = inflate(&stream, Z_FINISH);
  const uint64_t produced = stream.total_out;
  inflateEnd(&stream);
  return result == Z_STREAM_END && produced == out.size();
}

}  // namespace

bool ReadZip(ZipArchive& archive, const std::filesystem::path& path, std::string& error) {
  archive.entries.clear();
  archive.bytes.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open the archive";
    return false;
  }
  archive.bytes.assign(std::istreambuf_iterator<char>(in), {});
  if (in.bad()) {
    error = "cannot open the archive";
    return false;
  }
  return ListZip(archive, error);
}

bool ListZip(ZipArchive& archive, std::string& error) {
  archive.entries.clear();
  const std::vector<uint8_t>& b = archive.bytes;
  const uint64_t n = b.size();
  if (n < kEndRecordSize) {
    error = "not a zip archive";
    return false;
  }
  // The end record is the last signature within the reach of the longest comment.
  uint64_t end = 0;
  bool found = false;
  for (uint64_t tried = 0, at = n - kEndRecordSize; tried <= kLongestComment; ++tried, --at) {
    if (Read32(b, at) == kEndSignature) {
      end = at;
      found = true;
      break;
    }
    if (at == 0) break;
  }
  if (!found) {
    error = "not a zip archive";
    return false;
  }
  const uint16_t count = Read16(b, end + 10);
  const uint64_t directorySize = Read32(b, end + 12);
  const uint64_t directoryOffset = Read32(b, end + 16);
  if (count == 0xFFFF || directoryOffset == 0xFFFFFFFF || directoryOffset + directorySize > end) {
    error = "unsupported zip archive (ZIP64)";
    return false;
  }
  uint64_t at = directoryOffset;
  for (uint32_t i = 0; i < count; ++i) {
    if (at + kDirectoryHeaderSize > end || Read32(b, at) != kDirectorySignature) {
      error = "damaged zip archive";
      return false;
    }
    const uint8_t host = b[at + 5];
    const uint16_t flags = Read16(b, at + 8);
    ZipEntry entry;
    entry.method = Read16(b, at + 10);
    entry.crc32 = Read32(b, at + 16);
    const uint32_t compressed = Read32(b, at + 20);
    const uint32_t size = Read32(b, at + 24);
    const uint16_t nameLength = Read16(b, at + 28);
    const uint16_t extraLength = Read16(b, at + 30);
    const uint16_t commentLength = Read16(b, at + 32);
    const uint32_t externalAttributes = Read32(b, at + 38);
    const uint32_t localOffset = Read32(b, at + 42);
    if (at + kDirectoryHeaderSize + nameLength > end) {
      error = "damaged zip archive";
      return false;
    }
    entry.name.assign(reinterpret_cast<const char*>(b.data() + at + kDirectoryHeaderSize), nameLength);
    if ((flags & 1) || compressed == 0xFFFFFFFF || size == 0xFFFFFFFF || localOffset == 0xFFFFFFFF) {
      error = "unsupported zip entry (encrypted or ZIP64): " + entry.name;
      return false;
    }
    entry.compressedSize = compressed;
    entry.size = size;
    entry.localHeaderOffset = localOffset;
    if (host == kUnixHost) entry.unixMode = externalAttributes >> 16;
    archive.entries.push_back(std::move(entry));
    at += kDirectoryHeaderSize + nameLength + extraLength + commentLength;
  }
  return true;
}

bool ExtractZipEntry(const ZipArchive& archive, const ZipEntry& entry, std::vector<uint8_t>& out, std::string& error) {
  const std::vector<uint8_t>& b = archive.bytes;
  const uint64_t n = b.size();
  const uint64_t local = entry.localHeaderOffset;
  const std::string damaged = "damaged zip archive: " + entry.name;
  if (local + kLocalHeaderSize > n || Read32(b, local) != kLocalSignature) {
    error = damaged;
    return false;
  }
  const uint64_t data = local + kLocalHeaderSize + Read16(b, local + 26) + Read16(b, local + 28);
  if (data + entry.compressedSize > n || entry.compressedSize >= kLargestEntry || entry.size >= kLargestEntry) {
    error = damaged;
    return false;
  }
  out.assign(entry.size, 0);
  switch (entry.method) {
    case 8:
      if (!InflateRaw(b.data() + data, entry.compressedSize, out)) {
        error = damaged;
        return false;
      }
      break;
    case 0:
      if (entry.compressedSize != entry.size) {
        error = damaged;
        return false;
      }
      std::copy(b.begin() + static_cast<ptrdiff_t>(data), b.begin() + static_cast<ptrdiff_t>(data + entry.size), out.begin());
      break;
    default:
      error = "unsupported compression in " + entry.name;
      return false;
  }
  if (Crc32(out.data(), out.size(), 0) != entry.crc32) {
    error = "damaged zip archive (CRC): " + entry.name;
    return false;
  }
  return true;
}

}  // namespace launcher
