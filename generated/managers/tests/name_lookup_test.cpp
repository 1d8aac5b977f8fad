#include <string>
#include <vector>

#include "strings/tests/engine_test.h"

namespace veskara::testing {
namespace {

constexpr uint32_t kLookup = 0x82320568, kAppendWide = 0x82320600, kLoadOnce = 0x823209E0;
constexpr uint32_t kIndex = 0x82559000, kChunks = 0x8263F4B8, kDefault = 0x82558FF4, kLoaded = 0x8263F5BC;

class NameLookupTest : public EngineTest {
 protected:
  void SetUp() override {
    InstallModelHeap();
    default_text_ = CString("(unnamed)");
    WriteU32(kDefault, default_text_);
  }
  // Fills the index with {hash -> text} in the given (sorted) order, two chunks of texts.
  void FillIndex(const std::vector<std::pair<uint32_t, std::string>>& names) {
    const uint32_t chunk0 = Allocate(0x100);
    const uint32_t chunk1 = Allocate(0x100);
    WriteU32(kChunks, chunk0);
    WriteU32(kChunks + 4, chunk1);
    const uint32_t entries = Allocate(8 * uint32_t(names.size()) + 8);
    uint32_t used[2] = {0, 0};
    for (size_t i = 0; i < names.size(); ++i) {
      const uint16_t chunk = i % 2;
      WriteCString((chunk ? chunk1 : chunk0) + used[chunk], names[i].second);
      WriteU16(entries + 8 * i, chunk);
      WriteU16(entries + 8 * i + 2, static_cast<uint16_t>(used[chunk]));
      WriteU32(entries + 8 * i + 4, names[i].first);
      used[chunk] += uint32_t(names[i].second.size()) + 1;
    }
    WriteWords(kIndex, {uint32_t(names.size()), 4, uint32_t(names.size()), entries});
  }
  std::string Lookup(uint32_t key) { return ReadCString(static_cast<uint32_t>(Run(kLookup, key))); }
  uint32_t default_text_ = 0;
};

TEST_F(NameLookupTest, FindsHashesAsUnsignedKeysAndGivesTheDefaultOtherwise) {
  EXPECT_EQ(Lookup(0x12345678), "(unnamed)");  // empty index
  FillIndex({{0x00FFFFFF, "low"}, {0x01000000, "first"}, {0x7FFFFFFF, "below"}, {0x80000000, "above"},
             {0xFFFFFFFE, "last"}});
  const std::pair<uint32_t, const char*> cases[] = {
      {0x00FFFFFF, "(unnamed)"},  // a plain id, never looked up
      {0x01000000, "first"},     {0x7FFFFFFF, "below"}, {0x80000000, "above"},
      {0xFFFFFFFE, "last"},      {0xFFFFFFFF, "(unnamed)"}, {0x50000000, "(unnamed)"},
  };
  for (const auto& [key, text] : cases) EXPECT_EQ(Lookup(key), text) << std::hex << key;
}

TEST_F(NameLookupTest, AppendWideGrowsByTheStepAndReturnsTheNewElement) {
  const uint32_t array = Allocate(16);
  const uint32_t data = ModelAlloc(16);
  WriteWords(array, {2, 3, 2, data});
  WriteU32(data, 0xAAAA);
  const uint32_t element = static_cast<uint32_t>(Run(kAppendWide, array, 1u));
  EXPECT_EQ(ReadU32(array), 5u);
  EXPECT_EQ(ReadU32(array + 8), 3u);
  EXPECT_EQ(element, ReadU32(array + 12) + 16);
  EXPECT_EQ(ReadU32(ReadU32(array + 12)), 0xAAAAu);
}

TEST_F(NameLookupTest, LoadsANameFileOnceWhateverTheCaseOfItsPath) {
  std::vector<uint32_t> flags;
  Fake(0x82320650, "NameTable::Load", [&](kit::PPCContext& c, uint8_t*) { flags.push_back(c.r4.u32); });
  Run(kLoadOnce, CString("game:\\Data\\Names.txt"));
  Run(kLoadOnce, CString("GAME:\\DATA\\names.TXT"));
  EXPECT_EQ(flags, (std::vector<uint32_t>{0, 1}));
  ASSERT_EQ(ReadU32(kLoaded + 8), 1u);
  EXPECT_EQ(ReadCString(ReadU32(ReadU32(kLoaded + 12))), "game:\\data\\names.txt");
}

}  // namespace
}  // namespace veskara::testing
