// Builds zip archives for the tests: stored or deflated entries, Unix modes, a comment, and the
// raw bytes so that a test can damage any field it likes.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace launcher::test {

struct ZipFile {
  std::string name;
  std::string data;
  uint16_t method = 8;     // 0 stored, 8 deflate, anything else written as stored bytes
  uint32_t unixMode = 0;   // 0: written as a DOS entry
  uint16_t flags = 0;
};

// Where the writer put each record, for tests that patch them.
struct ZipLayout {
  std::vector<size_t> localHeaders;
  std::vector<size_t> directoryHeaders;
  size_t endRecord = 0;
};

inline void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8 & 0xFF);
}
inline void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
inline void Patch16(std::string& out, size_t at, uint32_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
inline void Patch32(std::string& out, size_t at, uint32_t v) {
  Patch16(out, at, v & 0xFFFF);
  Patch16(out, at + 2, v >> 16);
}

inline std::string RawDeflate(const std::string& data) {
  z_stream stream{};
  deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, data.size()) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

inline std::string MakeZip(const std::vector<ZipFile>& files, const std::string& comment = {},
                           ZipLayout* layout = nullptr) {
  std::string out, directory;
  std::vector<size_t> directoryStarts;
  ZipLayout where;
  for (const ZipFile& f : files) {
    const std::string body = f.method == 8 ? RawDeflate(f.data) : f.data;
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(f.data.data()), static_cast<uInt>(f.data.size())));
    const size_t local = out.size();
    where.localHeaders.push_back(local);
    Put32(out, 0x04034B50);
    Put16(out, 20);
    Put16(out, f.flags);
    Put16(out, f.method);
    Put32(out, 0);
    Put32(out, crc);
    Put32(out, static_cast<uint32_t>(body.size()));
    Put32(out, static_cast<uint32_t>(f.data.size()));
    Put16(out, static_cast<uint32_t>(f.name.size()));
    Put16(out, 0);
    out += f.name;
    out += body;
    directoryStarts.push_back(directory.size());
    Put32(directory, 0x02014B50);
    Put16(directory, f.unixMode ? (3u << 8 | 20) : 20);
    Put16(directory, 20);
    Put16(directory, f.flags);
    Put16(directory, f.method);
    Put32(directory, 0);
    Put32(directory, crc);
    Put32(directory, static_cast<uint32_t>(body.size()));
    Put32(directory, static_cast<uint32_t>(f.data.size()));
    Put16(directory, static_cast<uint32_t>(f.name.size()));
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, 0);
    Put32(directory, f.unixMode << 16);
    Put32(directory, static_cast<uint32_t>(local));
    directory += f.name;
  }
  const size_t directoryOffset = out.size();
  for (size_t start : directoryStarts) where.directoryHeaders.push_back(directoryOffset + start);
  out += directory;
  where.endRecord = out.size();
  Put32(out, 0x06054B50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(files.size()));
  Put16(out, static_cast<uint32_t>(files.size()));
  Put32(out, static_cast<uint32_t>(directory.size()));
  Put32(out, static_cast<uint32_t>(directoryOffset));
  Put16(out, static_cast<uint32_t>(comment.size()));
  out += comment;
  if (layout) *layout = where;
  return out;
}

}  // namespace launcher::test
