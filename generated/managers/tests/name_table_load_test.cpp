// Filling the name table from name files, and the host rules for their lines and hash columns.
#include <string>
#include <tuple>
#include <vector>

#include "managers/name_file.h"
#include "strings/tests/engine_test.h"

namespace veskara::testing {
namespace {

constexpr uint32_t kLoad = 0x82320650, kLookup = 0x82320568;
constexpr uint32_t kIndex = 0x82559000, kChunks = 0x8263F4B8, kDefault = 0x82558FF4;
constexpr uint32_t kLastChunk = 0x82558FF8, kUsed = 0x82558FFC, kCurrent = 0x8263F5B8;

class NameTableLoadTest : public EngineTest {
 protected:
  void SetUp() override {
    InstallModelHeap();
    WriteU32(kDefault, CString("(unnamed)"));
    WriteCString(0x8200E268, " \t");
    WriteCString(0x8200E260, "%x");
    WriteU32(kLastChunk, 0xFFFFFFFF);
    WriteU32(kUsed, 0x8000);
    WriteWords(kIndex, {0, 2048, 0, 0});
    Fake(0x82317540, "ResourceManager::GetFileSize", [this](kit::PPCContext& c, uint8_t*) {
      const auto it = files.find(ReadCString(c.r4.u32));
      c.r3.u64 = it == files.end() ? 0 : it->second.size();
    });
    Fake(0x82318398, "ResourceManager::ReadFile", [this](kit::PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, 0x825BE32Cu);
      const auto it = files.find(ReadCString(c.r4.u32));
      if (it == files.end()) {
        c.r3.u64 = 0;
        return;
      }
      const uint32_t data = ModelAlloc(static_cast<uint32_t>(it->second.size()) + 1);
      for (size_t i = 0; i < it->second.size(); ++i) WriteU8(data + uint32_t(i), uint8_t(it->second[i]));
      c.r3.u64 = data;
    });
    Fake(0x8233CEB8, "HeapArena::AllocOwned", [this](kit::PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, ReadU32(0x8263FDF4));
      EXPECT_EQ(c.r4.u32, 0x8000u);
      const uint32_t chunk = ModelAlloc(0x8000);
      WriteU32(c.r5.u32, chunk);
      c.r3.u64 = chunk;
    });
    WriteU32(0x8263FDF4, 0x40F10000);
  }
  uint32_t Load(const std::string& name, bool merge) {
    return static_cast<uint32_t>(Run(kLoad, CString(name), merge ? 1u : 0u));
  }
  std::string Lookup(uint32_t hash) { return ReadCString(static_cast<uint32_t>(Run(kLookup, hash))); }
  std::vector<uint32_t> Hashes() {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < ReadU32(kIndex + 8); ++i) out.push_back(ReadU32(ReadU32(kIndex + 12) + 8 * i + 4));
    return out;
  }
  std::map<std::string, std::string> files;
};

TEST_F(NameTableLoadTest, TakesNameAndHashFromTheirColumnsSortsAndTrims) {
  files["names.txt"] =
      "a b Alpha 3000000\r\n"
      "# Beta 2000000\n"
      "a b Gamma 5000000\n"
      "a b NoHash\n"
      "a b Bad zz\n"
      "\n"
      "a b Tail 4000000";  // no line feed: never read
  EXPECT_EQ(Load("names.txt", false), 1u);
  EXPECT_EQ(Hashes(), (std::vector<uint32_t>{0x2000000, 0x3000000, 0x5000000}));
  const std::vector<std::pair<uint32_t, std::string>> cases = {
      {0x3000000, "Alpha"}, {0x2000000, "Beta"}, {0x5000000, "Gamma"}, {0x4000000, "(unnamed)"}};
  for (const auto& [hash, name] : cases) EXPECT_EQ(Lookup(hash), name) << std::hex << hash;
  EXPECT_EQ(ReadU32(kIndex), 3u) << "capacity trimmed to the count";
  EXPECT_EQ(ReadU32(kUsed), 0x8000u) << "the next name opens a new chunk";
  EXPECT_EQ(ReadU32(kLastChunk), 0u);
  EXPECT_EQ(ReadU32(kChunks), ReadU32(kCurrent));
  EXPECT_EQ(ReadCString(ReadU32(kChunks)), "Alpha");
  EXPECT_EQ(ReadCString(ReadU32(kChunks) + 6), "Beta");
}

TEST_F(NameTableLoadTest, AMergeAddsOnlyNewHashesAndKeepsThemFindable) {
  files["names.txt"] = "a b Alpha 3000000\na b Gamma 5000000\n";
  files["more.txt"] = "a b Other 3000000\na b Delta 1000000\n";
  ASSERT_EQ(Load("names.txt", false), 1u);
  EXPECT_EQ(Load("more.txt", true), 1u);
  EXPECT_EQ(Lookup(0x3000000), "Alpha");
  EXPECT_EQ(Lookup(0x1000000), "Delta");
  EXPECT_EQ(Hashes(), (std::vector<uint32_t>{0x1000000, 0x3000000, 0x5000000}));
  EXPECT_EQ(ReadU32(kLastChunk), 1u) << "the trimmed chunk is not written again";
  ClearCallLog();
  EXPECT_EQ(Load("names.txt", true), 1u);
  EXPECT_EQ(Hashes(), (std::vector<uint32_t>{0x1000000, 0x3000000, 0x5000000}));
}

TEST_F(NameTableLoadTest, AMissingFileChangesNothing) {
  EXPECT_EQ(Load("absent.txt", false), 0u);
  EXPECT_EQ(ReadU32(kIndex + 8), 0u);
  EXPECT_EQ(ReadU32(kLastChunk), 0xFFFFFFFFu);
}

TEST_F(NameTableLoadTest, NamesFillAChunkUntilTheNextDoesNotFitThenTheLimitStopsTheLoad) {
  // Chunk 62 with 9 bytes left below the limit: "Fits" (5 with its zero) still goes in, "Over"
  // needs chunk 63, and the last name would need a 65th chunk.
  const uint32_t chunk62 = ModelAlloc(0x8000);
  WriteU32(kChunks + 4 * 62, chunk62);
  WriteU32(kCurrent, chunk62);
  WriteU32(kLastChunk, 62);
  WriteU32(kUsed, 0x7FFF - 9);
  files["names.txt"] = "a b Fits 1000001\na b Over 1000002\n";
  ASSERT_EQ(Load("names.txt", true), 1u);
  EXPECT_EQ(ReadCString(chunk62 + 0x7FFF - 9), "Fits");
  EXPECT_EQ(ReadU32(kLastChunk), 63u);
  EXPECT_EQ(ReadU32(kUsed), 5u) << "offsets restart at 0 in the new chunk";
  WriteU32(kUsed, 0x7FF0);
  files["full.txt"] = "a b LongEnoughToOverflowTheChunk 1000003\na b Never 1000004\n";
  EXPECT_EQ(Load("full.txt", false), 0u);
  EXPECT_EQ(ReadU32(kLastChunk), 63u);
  EXPECT_EQ(Lookup(0x1000002), "Over");
  EXPECT_EQ(Lookup(0x1000003), "(unnamed)");
}

TEST(NameFileTest, LinesDropCarriageReturnsKeep255CharactersAndNeedALineFeed) {
  const std::string text = "one\r\n" + std::string(300, 'x') + "\n\nlast";
  std::vector<std::string> lines;
  veskara::guest::name_file::ForEachLine(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                         [&](std::string_view line) {
                                           lines.emplace_back(line);
                                           return true;
                                         });
  EXPECT_EQ(lines, (std::vector<std::string>{"one", std::string(255, 'x'), ""}));
}

TEST(NameFileTest, TheScanConvertsOneIntegerAfterTheFormatsLiterals) {
  const std::vector<std::tuple<std::string, std::string, int, uint32_t>> cases = {
      {"%x", "1A2b", 1, 0x1A2B},        {"%x", "0x10", 1, 0x10},      {"%X", "  ff", 1, 0xFF},
      {"%u", "4294967295", 1, 0xFFFFFFFF}, {"%d", "-1", 1, 0xFFFFFFFF}, {"%i", "0x20", 1, 0x20},
      {"%i", "010", 1, 8},              {"0x%08x", "0x0000beef", 1, 0xBEEF}, {"%lx", "7", 1, 7},
      {"%x", "zz", 0, 0},               {"%x", "", 0, 0},             {"h%x", "g1", 0, 0},
      {"%s", "abc", 0, 0},              {"%", "1", 0, 0},
  };
  for (const auto& [format, text, converted, value] : cases) {
    uint32_t out = 0;
    EXPECT_EQ(veskara::guest::name_file::ScanInteger(format, text, &out), converted) << format << " " << text;
    EXPECT_EQ(out, value) << format << " " << text;
  }
}

}  // namespace
}  // namespace veskara::testing
