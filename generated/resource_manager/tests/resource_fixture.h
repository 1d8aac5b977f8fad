#pragma once
// A resource manager at its global address over the model heap, with package files that tests
// write under a game data root of their own.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/kernel/file_services.h"
#include "strings/tests/engine_test.h"
#include "../../../sdk/tests/scratch_dir.h"

namespace veskara::testing {

// One record of an index a test writes.
struct IndexRecord {
  uint32_t size;
  uint32_t id;
  uint32_t version;
  std::string name;
  std::vector<std::pair<uint32_t, uint32_t>> locations;  // {offset, data-file number}
  uint32_t stored_length = 0;
};

inline void PutU32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
}

// An index file: version, record count, last data-file number and the records with their
// scrambled names (bias 0x41).
inline std::string BuildIndex(const std::vector<IndexRecord>& records, uint16_t last_file, uint32_t version = 9) {
  std::string out;
  PutU32(out, version);
  PutU32(out, 0);
  PutU32(out, static_cast<uint32_t>(records.size()));
  out.push_back(0);
  out.push_back(0);
  out.push_back(static_cast<char>(last_file >> 8));
  out.push_back(static_cast<char>(last_file));
  const size_t table_field = out.size();
  PutU32(out, 0);
  for (const auto& r : records) {
    PutU32(out, r.size);
    PutU32(out, r.id);
    PutU32(out, r.version);
    PutU32(out, 0x1234);
    PutU32(out, r.stored_length);
    PutU32(out, static_cast<uint32_t>(r.locations.size()));
    PutU32(out, 0x77);
    for (const auto& [offset, file] : r.locations) {
      PutU32(out, offset);
      PutU32(out, file);
    }
  }
  const size_t table = out.size();
  out.resize(table + 4 * records.size());
  std::string patched = out;
  const uint32_t table_offset = static_cast<uint32_t>(table - 16);
  for (int i = 0; i < 4; ++i) patched[table_field + i] = static_cast<char>(table_offset >> (24 - 8 * i));
  for (size_t j = 0; j < records.size(); ++j) {
    const uint32_t slot = static_cast<uint32_t>(table + 4 * j);
    const uint32_t name_at = static_cast<uint32_t>(patched.size());
    const uint32_t value = name_at - slot;
    for (int i = 0; i < 4; ++i) patched[slot + i] = static_cast<char>(value >> (24 - 8 * i));
    const std::string& name = records[j].name;
    for (size_t i = 0; i <= name.size(); ++i) {
      const uint8_t clear = i < name.size() ? static_cast<uint8_t>(name[i]) : 0;
      patched.push_back(static_cast<char>(static_cast<uint8_t>(clear + i + j - 0x41)));
    }
  }
  return patched;
}

class ResourceTest : public EngineTest {
 protected:
  static constexpr uint32_t kManager = 0x825BE32C;
  static constexpr uint32_t kDataBlockVtable = 0x820198E8;
  static constexpr uint32_t kAsyncRequestVtable = 0x820194E8;
  static constexpr uint32_t kPackageVtable = 0x8200D534;
  static constexpr uint32_t kSetName = 0x823361F0;
  static constexpr uint32_t kPackageDestroy = 0x823173D8;
  static constexpr uint32_t kAsyncRelease = 0x82530000;

  void SetUp() override {
    InstallModelHeap();
    Fake(0x82400E30, "AllocArenaBlockRounded", [this](kit::PPCContext& c, uint8_t*) {
      const uint32_t size = c.r3.u32;
      c.r3.u64 = fail_arena_ ? 0 : ModelAlloc((size + 2047) & ~2047u);
    });
    Fake(0x82335EF0, "Heap::SetBlockOwnerSlot", [this](kit::PPCContext& c, uint8_t*) {
      if (c.r4.u32 != 0) WriteU32(c.r4.u32, c.r3.u32);
    });
    // Image records: the classes' vtables with the slots these routines reach.
    const uint32_t data_block_vtable_slots = 10;
    for (uint32_t s = 0; s < data_block_vtable_slots; ++s) WriteU32(kDataBlockVtable + 4 * s, 0);
    WriteU32(kDataBlockVtable + 4 * 9, kSetName);
    WriteVtable(kAsyncRequestVtable, {0, 0, kAsyncRelease});
    Fake(kAsyncRelease, "AsyncRequest::Release", [this](kit::PPCContext& c, uint8_t*) { ModelFree(c.r3.u32); });
    WriteVtable(kPackageVtable, {0, 0, kPackageDestroy});
    root_ = kit::testing::ProcessScratchDir() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(root_ / "Data");
    previous_root_ = kit::kernel::GameFileRoot();
    kit::kernel::SetGameFileRoot(root_);
    Run(0x82318248, kManager);  // ResourceManager::ResourceManager
  }
  void TearDown() override { kit::kernel::SetGameFileRoot(previous_root_); }

  void WriteDataFile(const std::string& name, const std::string& bytes) {
    std::ofstream(root_ / "Data" / name, std::ios::binary) << bytes;
  }

  // Mounts the index at Data/<name> through a descriptor that names it.
  void Mount(const std::string& name) {
    const uint32_t descriptor = Allocate(12);
    WriteU32(descriptor, CString("game:\\Data\\" + name));
    Run(0x82318E08, kManager, descriptor);  // ResourceManager::MountPackage
  }

  // A package in guest memory whose entries have the given ids (flag word valid or not).
  uint32_t MakePackage(const std::vector<std::pair<uint32_t, bool>>& ids, bool sorted) {
    const uint32_t package = Allocate(76);
    const uint32_t entries = Allocate(60 * uint32_t(ids.size()) + 4);
    uint32_t lowest = 0xFFFFFFFF, highest = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
      WriteU32(entries + 60 * i + 4, ids[i].first);
      WriteU32(entries + 60 * i + 12, ids[i].second ? 0x80000000u : 0u);
      lowest = std::min(lowest, ids[i].first);
      highest = std::max(highest, ids[i].first);
    }
    WriteU32(package + 44, uint32_t(ids.size()));
    WriteU32(package + 48, entries);
    WriteU32(package + 52, sorted ? 1u : 0xFFFFFFFFu);
    WriteU32(package + 68, lowest);
    WriteU32(package + 72, highest);
    return package;
  }

  uint8_t ReadU8(uint32_t a) const { return kit::LoadU8(base, a); }

  uint32_t PackageCount() const { return ReadU32(kManager + 140); }
  uint32_t PackageAt(uint32_t i) const { return ReadU32(ReadU32(kManager + 144) + 4 * i); }

  std::filesystem::path root_;
  std::filesystem::path previous_root_;
  bool fail_arena_ = false;
};

}  // namespace veskara::testing
