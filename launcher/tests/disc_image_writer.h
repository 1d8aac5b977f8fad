// Writes small Xbox 360 disc images for the tests: the XDVDFS volume descriptor at a chosen base,
// one directory table per folder (entries chained through their right links) and every file's
// data on its own sectors. Where each entry landed is kept, so that a test can damage it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "xex_builder.h"

namespace launcher::test {

// A default.xex whose header carries the title identifier, with some image data behind it.
inline std::string TestXex(uint32_t titleId, size_t dataBytes = 4096) {
  kit::testing::XexLayout layout;
  layout.title_id = titleId;
  layout.data.resize(dataBytes);
  for (size_t i = 0; i < dataBytes; ++i) layout.data[i] = static_cast<uint8_t>(i * 7 + 3);
  const std::vector<uint8_t> bytes = kit::testing::BuildXex(layout);
  return std::string(bytes.begin(), bytes.end());
}

// Bytes that differ from file to file, so that a swapped or shifted copy shows.
inline std::string PatternBytes(size_t size, uint32_t seed) {
  std::string out(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    out[i] = static_cast<char>(x >> 16);
  }
  return out;
}

class DiscImageWriter {
 public:
  explicit DiscImageWriter(uint64_t volumeBase = 0) : base_(volumeBase) {}

  // A file at a path below the root ("Data/FileList.bin"); missing folders are made.
  void AddFile(const std::string& path, std::string data) {
    Folder& folder = FolderOf(path, true);
    folder.files.push_back({Leaf(path), std::move(data)});
  }
  void AddFolder(const std::string& path) { FolderOf(path + "/x", true); }

  // Writes the image; returns its size.
  uint64_t Write(const std::filesystem::path& target) {
    entryOffsets_.clear();
    uint32_t nextSector = 33;
    AssignTables(root_, nextSector);
    AssignFiles(root_, nextSector);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    std::string descriptor(2048, '\0');
    const std::string magic = "MICROSOFT*XBOX*MEDIA";
    descriptor.replace(0, 20, magic);
    descriptor.replace(0x7EC, 20, magic);
    PutLe32(descriptor, 0x14, root_.sector);
    PutLe32(descriptor, 0x18, root_.tableSize);
    Put(out, base_ + 0x10000, descriptor);
    WriteFolder(out, root_, "");
    const uint64_t end = base_ + uint64_t(nextSector) * 2048;
    out.close();
    std::filesystem::resize_file(target, end);
    return end;
  }

  // The absolute offset of the directory entry of a listed path, after Write.
  uint64_t EntryOffset(const std::string& path) const { return entryOffsets_.at(path); }
  uint64_t TableOffset(const std::string& folder) const { return tableOffsets_.at(folder); }
  uint32_t TableSector(const std::string& folder) const {
    return static_cast<uint32_t>((tableOffsets_.at(folder) - base_) / 2048);
  }

 private:
  struct File {
    std::string name;
    std::string data;
    uint32_t sector = 0;
  };
  struct Folder {
    std::string name;
    std::vector<Folder> folders;
    std::vector<File> files;
    uint32_t sector = 0;
    uint32_t tableSize = 0;
  };

  static std::string Leaf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
  }
  Folder& FolderOf(const std::string& path, bool create) {
    Folder* folder = &root_;
    size_t start = 0;
    for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1) {
      const std::string name = path.substr(start, slash - start);
      Folder* next = nullptr;
      for (auto& f : folder->folders)
        if (f.name == name) next = &f;
      if (!next && create) {
        folder->folders.push_back({name, {}, {}, 0, 0});
        next = &folder->folders.back();
      }
      folder = next;
    }
    return *folder;
  }
  static uint32_t EntrySize(const std::string& name) { return (14 + uint32_t(name.size()) + 3) & ~3u; }

  void AssignTables(Folder& folder, uint32_t& sector) {
    uint32_t bytes = 0;
    for (auto& f : folder.folders) bytes += EntrySize(f.name);
    for (auto& f : folder.files) bytes += EntrySize(f.name);
    folder.tableSize = (bytes + 2047) & ~2047u;
    folder.sector = folder.tableSize ? sector : 0;
    sector += folder.tableSize / 2048;
    for (auto& f : folder.folders) AssignTables(f, sector);
  }
  void AssignFiles(Folder& folder, uint32_t& sector) {
    for (auto& f : folder.files) {
      f.sector = sector;
      sector += uint32_t((f.data.size() + 2047) / 2048);
    }
    for (auto& f : folder.folders) AssignFiles(f, sector);
  }
  void WriteFolder(std::ofstream& out, const Folder& folder, const std::string& prefix) {
    const uint64_t tableStart = base_ + uint64_t(folder.sector) * 2048;
    tableOffsets_[prefix.empty() ? "" : prefix.substr(0, prefix.size() - 1)] = tableStart;
    std::string table(folder.tableSize, '\xFF');
    uint32_t offset = 0;
    const size_t count = folder.folders.size() + folder.files.size();
    for (size_t i = 0; i < count; ++i) {
      const bool isFolder = i < folder.folders.size();
      const std::string& name = isFolder ? folder.folders[i].name : folder.files[i - folder.folders.size()].name;
      const uint32_t size = EntrySize(name);
      const uint32_t next = i + 1 < count ? (offset + size) / 4 : 0;
      std::string entry(size, '\0');
      PutLe16(entry, 0, 0);
      PutLe16(entry, 2, static_cast<uint16_t>(next));
      if (isFolder) {
        PutLe32(entry, 4, folder.folders[i].sector);
        PutLe32(entry, 8, folder.folders[i].tableSize);
        entry[12] = 0x10;
      } else {
        const File& f = folder.files[i - folder.folders.size()];
        PutLe32(entry, 4, f.sector);
        PutLe32(entry, 8, static_cast<uint32_t>(f.data.size()));
        entry[12] = 0x20;
      }
      entry[13] = static_cast<char>(name.size());
      entry.replace(14, name.size(), name);
      table.replace(offset, size, entry);
      entryOffsets_[prefix + name] = tableStart + offset;
      offset += size;
    }
    if (!table.empty()) Put(out, tableStart, table);
    for (const auto& f : folder.files)
      if (!f.data.empty()) Put(out, base_ + uint64_t(f.sector) * 2048, f.data);
    for (const auto& f : folder.folders) WriteFolder(out, f, prefix + f.name + "/");
  }
  static void Put(std::ofstream& out, uint64_t offset, const std::string& bytes) {
    out.seekp(static_cast<std::streamoff>(offset));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  static void PutLe16(std::string& s, size_t at, uint16_t v) {
    s[at] = static_cast<char>(v);
    s[at + 1] = static_cast<char>(v >> 8);
  }
  static void PutLe32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
  }

  uint64_t base_;
  Folder root_;
  std::map<std::string, uint64_t> entryOffsets_;
  std::map<std::string, uint64_t> tableOffsets_;
};

// Overwrites bytes of a written image.
inline void PatchImage(const std::filesystem::path& image, uint64_t offset, const std::string& bytes) {
  std::fstream io(image, std::ios::binary | std::ios::in | std::ios::out);
  io.seekp(static_cast<std::streamoff>(offset));
  io.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
inline std::string Le32Bytes(uint32_t v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

}  // namespace launcher::test
