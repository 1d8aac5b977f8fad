// Progress records: reset, persistent flags, checkpoints and restores, location values, the
// object state store, recorded triples, stored script variables and the section merge.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kit/testing/guest_test.h"
#include "object_model/tests/fake_heap.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;

constexpr uint32_t kManager = 0x826AD8F8;
constexpr uint32_t kCurrent = 0x826AD97C;
constexpr uint32_t kCheckpoint = 0x829B2894;
constexpr uint32_t kLevelStart = 0x82CB77AC;
constexpr uint32_t kRecordSize = 0x304F18;
constexpr uint32_t kFlagsA = 0x304B14;
constexpr uint32_t kFlagsB = 0x304D14;

// A script variable the fake collector hands over: a number, or a text when `text` is set.
struct Variable {
  std::string name;
  double number;
  bool is_text;
  std::string text;
};

class ProgressTest : public testing::HeapTest {
 protected:
  void SetUp() override {
    HeapTest::SetUp();
    WriteCString(0x82032C3C, "VESKARAPROG");
    WriteCString(0x82032C48, "SAVE0001");
    WriteU32(0x8202EA68, 0);                  // the float 0
    WriteF32(0x82030E30, 2.5f);
    WriteF32(0x82059B64, 4.0f);
    WriteF32(0x82059BF4, -1.0f);
    WriteF32(0x820313F4, 1.5f);
    FakeReturning(0x82091418, "GetGameUiManager", 0);
    Fake(0x8231B798, "SoundInstanceList::StopAll");
    Fake(0x82295CA8, "ScriptVariables::ResetAll");
    Fake(0x82295AD0, "ScriptVariables::LoadRecords", [this](kit::PPCContext& x, uint8_t* b) {
      loaded.assign(reinterpret_cast<const char*>(kit::HostAddress(b, x.r3.u32)), 64);
    });
    Fake(0x8213AD08, "RefreshControllerTuning");
    Fake(0x823407F0, "ScriptManager::ReadStringTableFromStart", [this](kit::PPCContext& x, uint8_t*) {
      const uint32_t list = x.r4.u32;
      for (const Variable& v : variables) {
        const uint32_t count = ReadU32(list + 12);
        kit::Call(x, base, 0x8233F7C8, list, count + 1, 0xFFFFFFFFu);
        const uint32_t entry = ReadU32(list + 16) + 24 * count;
        const uint32_t name = Allocate(static_cast<uint32_t>(v.name.size()) + 1);
        WriteCString(name, v.name);
        kit::Call(x, base, 0x8234A068, entry, name);
        WriteU32(entry + 4, v.is_text ? 1 : 0);
        if (v.is_text) {
          const uint32_t text = Allocate(static_cast<uint32_t>(v.text.size()) + 1);
          WriteCString(text, v.text);
          kit::Call(x, base, 0x8234A068, entry + 16, text);
        } else {
          WriteF64(entry + 8, v.number);
        }
      }
    });
    Fake(0x82298510, "StringPairArray::~StringPairArray");
    // Section descriptors: ids 0xF2100100 + i.
    for (uint32_t i = 0; i < 11; ++i) WriteU32(0x82031458 + 44 * i, 0xF2100100 + i);
  }

  void ResetCurrent() { Run(0x82091F28, kCurrent); }
  bool FlagSet(uint32_t record, uint32_t set, uint32_t id) { return Run(0x82094A58, record + set, id) != 0; }
  void SetFlag(uint32_t record, uint32_t set, uint32_t id) { Run(0x820944B0, record + set, id); }
  bool RecordsEqual(uint32_t a, uint32_t b) { return std::memcmp(base + a, base + b, kRecordSize) == 0; }

  std::vector<Variable> variables;
  std::string loaded;
};

TEST_F(ProgressTest, ResetLaysOutTheRecord) {
  WriteU32(kCurrent + 0x304F14, 0xFFFFFFFF);
  SetFlag(kCurrent, kFlagsA, 0xF3300005);
  ResetCurrent();
  EXPECT_EQ(ReadCString(kCurrent + 4), "VESKARAPROG");
  EXPECT_EQ(ReadCString(kCurrent + 16), "SAVE0001");
  EXPECT_EQ(ReadU32(kCurrent + 28), 6u);
  EXPECT_EQ(ReadU32(kCurrent + 32), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(kCurrent + 36), 0xFFFFFFFFu);
  EXPECT_EQ(ReadBytes(kCurrent + 0x2630, 160), std::string(160, '\xFF'));
  EXPECT_EQ(ReadBytes(kCurrent + 0x302B0C, 8192), std::string(8192, '\xAA'));
  EXPECT_EQ(ReadU32(kCurrent + 0x304B0C), 0u);
  EXPECT_EQ(ReadU32(kCurrent + 0x304F14), 0u);
  EXPECT_FALSE(FlagSet(kCurrent, kFlagsA, 0xF3300005));
  EXPECT_EQ(ReadU32(kCurrent + 0x302870), 0xFFFFFFFFu);
  EXPECT_EQ(ReadF32(kCurrent + 0x302874), 4.0f);
  EXPECT_EQ(ReadU32(kCurrent + 0x30286C), 0xFFFFFFFFu);
  // The three 36-byte entries.
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t e = kCurrent + 0x302AA0 + 36 * i;
    EXPECT_EQ(ReadU32(e + 4), 3u);
    EXPECT_EQ(ReadU32(e + 24), 3u);
    EXPECT_EQ(ReadF32(e + 32), 2.5f);
  }
  // Section slots from the descriptors.
  EXPECT_EQ(ReadU32(kCurrent + 0x202C), 0xF2100100u);
  EXPECT_EQ(ReadU32(kCurrent + 0x202C + 48 * 10 + 4), 10u);
  EXPECT_EQ(ReadU32(kCurrent + 0x202C + 48 * 11), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(kCurrent + 0x202C + 48 * 11 + 4), 0xFFFFFFFFu);
  // The score trackers were stopped, first then second.
  ASSERT_EQ(CallCount("SoundInstanceList::StopAll"), 2u);
  EXPECT_EQ(call_log()[call_log().size() - 2].r3, 0x82FC06C8u + 0x2004);
  EXPECT_EQ(call_log().back().r3, 0x82FC2764u + 0x2004);
  EXPECT_EQ(ReadF32(0x82FC2764 + 0x2094), 1.5f);
}

TEST_F(ProgressTest, TheConstructorPreparesEveryRecordTheSameWay) {
  Fake(0x823630D0, "score counter constructor");
  for (uint32_t record : {kCurrent, kCheckpoint, kLevelStart}) Run(0x82094CC8, record);
  EXPECT_EQ(CallCount("score counter constructor"), 3u * 32u * 64u);
  EXPECT_EQ(ReadBytes(kCheckpoint + 4, 12), ReadBytes(kCurrent + 4, 12));
  EXPECT_EQ(ReadBytes(kLevelStart + 4, 12), ReadBytes(kCurrent + 4, 12));
  EXPECT_EQ(ReadU32(kCurrent + 0x26D0), 0xFFFFFFFFu);  // state entries unused
  EXPECT_EQ(ReadU32(kCurrent + 0x26D0 + 0x300188), 0u);
  EXPECT_EQ(ReadU32(kCurrent + 0x202C + 0x600), 0xFFFFFFFFu);
}

TEST_F(ProgressTest, SoftResetKeepsPersistentFlagsInTheirOwnSets) {
  ResetCurrent();
  Run(0x82093F08, 0xF3300010u);
  Run(0x82093F08, 0xF3300020u);
  Run(0x82093F08, 0xF3300010u);  // present already
  Run(0x82093F08, 0xFFFFFFFFu);  // none
  EXPECT_EQ(ReadU32(0x826AB6E4), 2u);
  SetFlag(kCurrent, kFlagsB, 0xF3300010);
  SetFlag(kCurrent, kFlagsA, 0xF3300020);
  SetFlag(kCurrent, kFlagsB, 0xF3300020);
  SetFlag(kCurrent, kFlagsA, 0xF3300030);  // not persistent
  WriteU32(kCurrent + 0x28 + 256 * 2 + 4, 9);  // a score counter
  WriteU32(kCurrent + 0x304B10, 0x5);
  Run(0x82091C60, kCurrent);
  EXPECT_FALSE(FlagSet(kCurrent, kFlagsA, 0xF3300010));
  EXPECT_TRUE(FlagSet(kCurrent, kFlagsB, 0xF3300010));
  EXPECT_TRUE(FlagSet(kCurrent, kFlagsA, 0xF3300020));
  EXPECT_TRUE(FlagSet(kCurrent, kFlagsB, 0xF3300020));
  EXPECT_FALSE(FlagSet(kCurrent, kFlagsA, 0xF3300030));
  EXPECT_EQ(ReadU32(kCurrent + 0x28 + 256 * 2 + 4), 9u);
  EXPECT_EQ(ReadU32(kCurrent + 0x304B10), 0x5u);
  EXPECT_EQ(ReadU32(kManager + 0x90EDCC) & 0xFF00, 0u);  // the replay byte is down again
}

TEST_F(ProgressTest, ThePersistentTableHoldsAtMost256Ids) {
  for (uint32_t i = 0; i < 256; ++i) Run(0x82093F08, 0xF3300001u + i);
  EXPECT_EQ(ReadU32(0x826AB6E4), 256u);
  Run(0x82093F08, 0xF3300500u);
  EXPECT_EQ(ReadU32(0x826AB6E4), 256u);
  EXPECT_EQ(ReadU32(0x826A8410 + 4 * 255), 0xF3300100u);
}

TEST_F(ProgressTest, StoredVariablesMatchTheRecordFormat) {
  struct Case {
    std::vector<Variable> variables;
    std::string bytes;  // the records and the end record
  };
  const std::string pad(2, '\xAA');
  const Case cases[] = {
      {{}, std::string("\xFF\0\0\0", 4)},
      {{{"ab", 1.5, false, ""}},
       std::string("\x00\x10\x02\x00\x3F\xF8\0\0\0\0\0\0ab", 14) + pad + std::string("\xFF\0\0\0", 4)},
      {{{"x", 0, true, ""}}, std::string("\x01\x08\x01\x00x", 5) + std::string(3, '\xAA') + std::string("\xFF\0\0\0", 4)},
      {{{"hp", 0, true, "full"}, {"n", -2.0, false, ""}},
       std::string("\x01\x0C\x02\x04" "fullhp", 10) + pad + std::string("\x00\x10\x01\x00\xC0\0\0\0\0\0\0\0n", 13) +
           std::string(3, '\xAA') + std::string("\xFF\0\0\0", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    ResetCurrent();
    variables = c.variables;
    Run(0x820923C8, kManager);
    EXPECT_EQ(ReadU32(kCurrent + 0x304B0C), c.bytes.size());
    EXPECT_EQ(ReadBytes(kCurrent + 0x302B0C, static_cast<uint32_t>(c.bytes.size())), c.bytes);
  }
}

TEST_F(ProgressTest, VariablesTooLongForTheirLengthByteAreSkipped) {
  ResetCurrent();
  variables = {{std::string(300, 'n'), 1, false, ""},
               {"t", 0, true, std::string(256, 'v')},
               {"big", 0, true, std::string(250, 'v')},  // a record of 260 bytes
               {"ok", 0, true, "y"}};
  Run(0x820923C8, kManager);
  EXPECT_EQ(ReadU32(kCurrent + 0x304B0C), 12u);
  EXPECT_EQ(ReadBytes(kCurrent + 0x302B0C, 12), std::string("\x01\x08\x02\x01yok", 7) + std::string(1, '\xAA') +
                                                    std::string("\xFF\0\0\0", 4));
}

TEST_F(ProgressTest, AllVariablesOrNoneFitTheBuffer) {
  // Text records of 252 bytes: 4 + 246 value + 2 name.
  auto fill = [&](uint32_t records, uint32_t last_value) {
    variables.clear();
    for (uint32_t i = 0; i < records; ++i) {
      variables.push_back({std::string(1, static_cast<char>('a' + i % 26)) + std::string(1, static_cast<char>('a' + i / 26)),
                           0, true, std::string(246, 'v')});
    }
    variables.push_back({"zz", 0, true, std::string(last_value, 'w')});
  };
  ResetCurrent();
  fill(31, 182);  // 4 + 31 x 252 + 188 = 8004
  Run(0x820923C8, kManager);
  EXPECT_EQ(ReadU32(kCurrent + 0x304B0C), 8004u);
  fill(32, 0);  // 4 + 32 x 252 + 8 = 8076
  Run(0x820923C8, kManager);
  EXPECT_EQ(ReadU32(kCurrent + 0x304B0C), 8076u);
  fill(32, 106);  // 4 + 32 x 252 + 112 = 8180; one more record of 8 makes 8188
  variables.push_back({"q", 0, true, ""});
  Run(0x820923C8, kManager);
  EXPECT_EQ(ReadU32(kCurrent + 0x304B0C), 8188u);
  EXPECT_EQ(ReadBytes(kCurrent + 0x302B0C + 8184, 4), std::string("\xFF\0\0\0", 4));
  variables.back().text = "abcd";  // 8192: refused whole
  Run(0x820923C8, kManager);
  EXPECT_EQ(ReadU32(kCurrent + 0x304B0C), 0u);
}

TEST_F(ProgressTest, ACheckpointBringsBackFlagsScoresVariablesAndLocation) {
  Fake(0x82273E70, "GameManagerBase::Initialize", [](kit::PPCContext& x, uint8_t*) { x.r3.u64 = 1; });
  variables = {{"lives", 3, false, ""}};
  EXPECT_EQ(Run(0x82091BE0, kManager), 1u);  // starts a play-through and saves the first checkpoint
  EXPECT_TRUE(RecordsEqual(kCurrent, kCheckpoint));

  SetFlag(kCurrent, kFlagsA, 0xF3300042);
  WriteU32(kCurrent + 0x28 + 256 * 3 + 8, 5);
  Run(0x820926C0, kManager, 0xF2100057u);  // a new location saves a checkpoint
  EXPECT_EQ(ReadU32(kManager + 0x90EDCC) >> 16 & 0xFF, 1u);
  EXPECT_TRUE(RecordsEqual(kCurrent, kCheckpoint));
  const std::string saved = ReadBytes(kCheckpoint + 0x302B0C, 20);
  EXPECT_EQ(saved.substr(0, 17), std::string("\x00\x14\x05\x00\x40\x08\0\0\0\0\0\0lives", 17));

  // Play on: flags, score, variables and location change.
  Run(0x82094550, kCurrent + kFlagsA, 0xF3300042u);
  SetFlag(kCurrent, kFlagsB, 0xF3300043);
  WriteU32(kCurrent + 0x28 + 256 * 3 + 8, 50);
  WriteU32(kCurrent + 32, 0xF2100058);
  WriteBytes(kCurrent + 0x302B0C, "garbage");
  WriteU32(0x82FC06C8 + 0x2000, 1234);

  Run(0x82092300, kManager, kCheckpoint);
  EXPECT_TRUE(RecordsEqual(kCurrent, kCheckpoint));
  EXPECT_TRUE(FlagSet(kCurrent, kFlagsA, 0xF3300042));
  EXPECT_FALSE(FlagSet(kCurrent, kFlagsB, 0xF3300043));
  EXPECT_EQ(ReadU32(kCurrent + 0x28 + 256 * 3 + 8), 5u);
  EXPECT_EQ(ReadU32(kCurrent + 32), 0xF2100057u);
  EXPECT_EQ(loaded.substr(0, 20), saved);
  EXPECT_EQ(ReadU32(0x82FC06C8 + 0x2000), 0u);
  EXPECT_EQ(ReadU32(kManager + 0x90EDCC) >> 16 & 0xFF, 0u);
  EXPECT_EQ(CallCount("ScriptVariables::ResetAll"), 1u);
}

TEST_F(ProgressTest, SaveCheckpointStoresTheStatesOfTheManagersObjects) {
  ResetCurrent();
  const uint32_t manager = Allocate(400);
  WriteU32(manager + 4, 1);
  const uint32_t vtable = Allocate(16);
  WriteVtable(vtable, {0, 0, 0x82610000});
  WriteU32(manager, vtable);
  Fake(0x82610000, "manager released");
  Fake(0x82091418, "GetGameUiManager", [&](kit::PPCContext& x, uint8_t* b) {
    kit::StoreU32(b, x.r3.u32, manager);
    kit::AtomicFetchAdd32(b, manager + 4, 1);
  });
  const uint32_t a = Allocate(300), b = Allocate(300);
  Fake(0x82273480, "SceneObject::FindDescendantById", [&](kit::PPCContext& x, uint8_t*) {
    EXPECT_EQ(x.r4.u32, 0xFFFFFFFFu);
    x.r3.u64 = a;
  });
  Fake(0x822735C0, "SceneObject::FindNextDescendantById",
       [&](kit::PPCContext& x, uint8_t*) { x.r3.u64 = x.r4.u32 == a ? b : 0; });
  std::vector<uint32_t> saved;
  Fake(0x82272A38, "ScriptedObject::SaveState", [&](kit::PPCContext& x, uint8_t*) { saved.push_back(x.r3.u32); });
  Run(0x820921A0, kManager);
  EXPECT_EQ(saved, (std::vector<uint32_t>{a, b}));
  EXPECT_EQ(ReadU32(manager + 4), 1u);
}

TEST_F(ProgressTest, LocationValuesAreRememberedMostRecentFirst) {
  ResetCurrent();
  const uint32_t table = kCurrent + 0x2630;
  EXPECT_EQ(Run(0x82092920, kManager, 0xFFFFFFFFu), 0xFFFFFFFFu);  // no location at all
  Run(0x82094BB0, kManager, 7u);  // no location: nothing recorded, still a checkpoint
  EXPECT_EQ(ReadU32(table), 0xFFFFFFFFu);
  EXPECT_EQ(CallCount("RefreshControllerTuning"), 0u);
  for (uint32_t i = 0; i < 21; ++i) {
    WriteU32(kCurrent + 32, 0xF2100200 + i);
    Run(0x82092780, kManager, 100 + i, 0u);
  }
  EXPECT_EQ(ReadU32(table), 0xF2100214u);
  EXPECT_EQ(ReadU32(table + 4), 120u);
  EXPECT_EQ(ReadU32(table + 8 * 19), 0xF2100201u);  // the first one fell off
  EXPECT_EQ(Run(0x82092920, kManager, 0xF2100200u), 0xFFFFFFFFu);
  EXPECT_EQ(Run(0x82092920, kManager, 0xF2100205u), 105u);
  WriteU32(kCurrent + 32, 0xF2100205);
  Run(0x82092780, kManager, 555u, 0u);  // in place, not moved to the front
  EXPECT_EQ(ReadU32(table + 8 * 15 + 4), 555u);
  EXPECT_EQ(ReadU32(table), 0xF2100214u);
  EXPECT_EQ(Run(0x82094BB8, kManager), 555u);
  EXPECT_EQ(Run(0x82092920, kManager, 0xFFFFFFFFu), 555u);
  EXPECT_EQ(CallCount("RefreshControllerTuning"), 22u);
}

TEST_F(ProgressTest, SettingTheSameLocationSavesNothing) {
  ResetCurrent();
  WriteU32(kCurrent + 32, 0xF2100057);
  ClearCallLog();
  Run(0x820926C0, kManager, 0xF2100057u);
  EXPECT_EQ(CallCount("ScriptManager::ReadStringTableFromStart"), 0u);
  // A new location cancels a pending timed message.
  WriteU32(kCurrent + 0x302870, 0xDCC00001);
  Run(0x820926C0, kManager, 0xF2100058u);
  EXPECT_EQ(ReadU32(kCurrent + 0x302870), 0xFFFFFFFFu);
  EXPECT_EQ(ReadF32(kCurrent + 0x302874), -1.0f);
  EXPECT_EQ(CallCount("ScriptManager::ReadStringTableFromStart"), 1u);
}

TEST_F(ProgressTest, ObjectStatesPackAt32ByteSteps) {
  const uint32_t store = kCurrent + 0x26D0;
  ResetCurrent();
  const uint32_t data = Allocate(64);
  WriteBytes(data, "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGH");
  Run(0x82092E08, store, 0xA1u, data, 1u);
  EXPECT_EQ(ReadU32(store + 0x300180), 32u);
  Run(0x82092E08, store, 0xA2u, data + 1, 33u);
  EXPECT_EQ(ReadU32(store + 0x300180), 96u);
  Run(0x82092E08, store, 0xA3u, data + 2, 4u);
  EXPECT_EQ(ReadU32(store + 0x300184), 3u);
  EXPECT_EQ(ReadU32(store + 12 + 8), 32u);
  // Removing entry 0 moves the others down by its 32 bytes.
  EXPECT_EQ(Run(0x82092D28, store, 0u), 96u);
  EXPECT_EQ(ReadU32(store), 0xA2u);
  EXPECT_EQ(ReadU32(store + 8), 0u);
  EXPECT_EQ(ReadU32(store + 12 + 8), 64u);
  EXPECT_EQ(ReadBytes(store + 0x180, 33), ReadBytes(data + 1, 33));
  EXPECT_EQ(ReadBytes(store + 0x180 + 64, 4), "2345");
  EXPECT_EQ(Run(0x82092D28, store, 1u), 64u);  // the last: no data moves
  EXPECT_EQ(ReadU32(store + 0x300184), 1u);
  EXPECT_EQ(ReadU32(store + 0x300188), 128u);  // the peak stays
  // Exactly the capacity is refused, one byte less is taken.
  WriteU32(store + 0x300180, 0x300000 - 64);
  const uint32_t big = Allocate(64);
  Run(0x82092E08, store, 0xB1u, big, 64u);
  EXPECT_EQ(ReadU32(store + 0x300184), 1u);
  EXPECT_EQ(ReadU32(store + 0x300188), 0x300000u);
  Run(0x82092E08, store, 0xB2u, big, 63u);
  EXPECT_EQ(ReadU32(store + 0x300184), 2u);
}

TEST_F(ProgressTest, TriplesAreDistinctAndAtMost32) {
  ResetCurrent();
  const uint32_t player = Allocate(0x400);
  WriteU32(player + 4, 1);
  const uint32_t controller = Allocate(0xA00);
  WriteU32(player + 0x350, controller);
  WriteU32(0x82FC6A94, player);
  Fake(0x820915A0, "CastToComponent", [](kit::PPCContext& x, uint8_t*) { x.r3.u64 = x.r3.u32; });
  Run(0x82092988, kManager, 1u, 2u, 3u);
  Run(0x82092988, kManager, 1u, 2u, 3u);
  EXPECT_EQ(ReadU32(kCurrent + 0x3029F8), 1u);
  EXPECT_EQ(ReadU32(controller + 0x9D8) >> 24, 5u);
  EXPECT_EQ(ReadU32(player + 4), 1u);
  for (uint32_t i = 0; i < 40; ++i) Run(0x82092988, kManager, 10u, i, 100 + i);
  EXPECT_EQ(ReadU32(kCurrent + 0x3029F8), 32u);
  Run(0x82092C58, kManager, 999u);  // held by no entry
  EXPECT_EQ(ReadU32(kCurrent + 0x3029F8), 32u);
  Run(0x82092C58, kManager, 3u);
  EXPECT_EQ(ReadU32(kCurrent + 0x3029F8), 31u);
  EXPECT_EQ(ReadU32(kCurrent + 0x302878 + 4), 0u);
  EXPECT_EQ(ReadU32(kCurrent + 0x302878 + 8), 100u);
}

TEST_F(ProgressTest, RestartSectionClearsOnlyThatSectionsFlags) {
  ResetCurrent();
  const uint32_t entries[][2] = {{7, 0xF3300011}, {8, 0xF3300012}, {7, 0xF3300013}, {7, 0xF3400002}};
  for (uint32_t i = 0; i < 88; ++i) WriteU32(0x826A9118 + 20 * i + 16, 0xFFFFFFFF);
  for (uint32_t i = 0; i < 4; ++i) {
    WriteU32(0x826A9118 + 20 * i, entries[i][0]);
    WriteU32(0x826A9118 + 20 * i + 16, entries[i][1]);
  }
  for (uint32_t id : {0xF3300011u, 0xF3300012u, 0xF3300013u}) {
    SetFlag(kCurrent, kFlagsA, id);
    SetFlag(kCurrent, kFlagsB, id);
  }
  Run(0x82093F08, 0xF3300013u);  // persistent, but listed for the section
  WriteU32(kCurrent + 0x28 + 256 * 4 + 4, 3);
  uint8_t replay = 0;
  Fake(0x82298140, "RunScriptResourceFunction", [&](kit::PPCContext& x, uint8_t* b) {
    replay = kit::LoadU8(b, 0x82FBC6C6);
    EXPECT_EQ(x.r3.u32, 0x82032138u);
    EXPECT_EQ(x.r4.u32, 0xD900052Eu);
    EXPECT_EQ(x.r5.u32, 7u);
    x.r3.u64 = 42;
  });
  EXPECT_EQ(Run(0x82093E38, 7u), 42u);
  EXPECT_EQ(replay, 1);
  EXPECT_EQ(ReadU32(0x82FBC6C4) >> 8 & 0xFF, 0u);
  EXPECT_FALSE(FlagSet(kCurrent, kFlagsA, 0xF3300011));
  EXPECT_FALSE(FlagSet(kCurrent, kFlagsB, 0xF3300013));
  EXPECT_FALSE(FlagSet(kCurrent, kFlagsA, 0xF3300012));  // not persistent: the soft reset cleared it
  EXPECT_EQ(ReadU32(kCurrent + 0x28 + 256 * 4 + 4), 0u);
}

TEST_F(ProgressTest, MergeSectionProgressKeepsTheBetterRow) {
  for (uint32_t record : {kCurrent, kLevelStart}) Run(0x82091F28, record);
  for (uint32_t i = 0; i < 29; ++i) WriteWords(0x82565800 + 8 * i, {0, 0});
  WriteWords(0x82565800, {0xF3A00001, 10});
  WriteWords(0x82565808, {0xF3A00002, 0xFFFFFFFB});  // -5
  WriteU32(0x8256593C, 0xF3400003);
  for (uint32_t i = 0; i < 9; ++i) WriteU32(0x82565564 + 4 * i, 0xFFFFFFFF);
  WriteU32(0x82565564, 0xF3300077);
  for (uint32_t i = 0; i < 88; ++i) WriteU32(0x826A9118 + 20 * i + 16, 0xFFFFFFFF);
  const uint32_t dst_row = kLevelStart + 0x28 + 256 * 3;
  const uint32_t src_row = kCurrent + 0x28 + 256 * 3;
  WriteWords(dst_row + 4, {2, 0});   // 20
  WriteWords(src_row + 4, {3, 2});   // 30 - 10 = 20: equal
  WriteU32(src_row + 84, 9);
  WriteU32(kCurrent + 0x304F14, 0xFFF00003);
  SetFlag(kCurrent, kFlagsB, 0xF3300077);
  EXPECT_EQ(Run(0x82094080, kLevelStart, 0u, kCurrent), 0u);
  EXPECT_EQ(ReadU32(dst_row + 4), 2u);
  EXPECT_EQ(ReadU32(dst_row + 84), 9u);
  EXPECT_EQ(ReadU32(kLevelStart + 0x304F14), 0x3u);
  EXPECT_TRUE(FlagSet(kLevelStart, kFlagsB, 0xF3300077));
  WriteU32(src_row + 8, 1);  // 25
  EXPECT_EQ(Run(0x82094080, kLevelStart, 0u, kCurrent), 1u);
  EXPECT_EQ(ReadBytes(dst_row, 256), ReadBytes(src_row, 256));
}

TEST_F(ProgressTest, MergeSectionFlagsNeverClearsAFlagTheDestinationHoldsInSetB) {
  for (uint32_t record : {kCurrent, kLevelStart}) Run(0x82091F28, record);
  for (uint32_t i = 0; i < 88; ++i) WriteU32(0x826A9118 + 20 * i + 16, 0xFFFFFFFF);
  const uint32_t ids[] = {0xF3300101, 0xF3300102, 0xF3300103};
  for (uint32_t i = 0; i < 3; ++i) WriteU32(0x826A9118 + 20 * i + 16, ids[i]);
  SetFlag(kLevelStart, kFlagsB, ids[0]);  // kept whatever the source holds
  SetFlag(kLevelStart, kFlagsA, ids[1]);  // set in A, source clear in B: kept
  SetFlag(kCurrent, kFlagsA, ids[2]);     // clear in the destination: copied
  EXPECT_EQ(Run(0x82093F68, kLevelStart, kCurrent), 0u);
  EXPECT_TRUE(FlagSet(kLevelStart, kFlagsB, ids[0]));
  EXPECT_TRUE(FlagSet(kLevelStart, kFlagsA, ids[1]));
  EXPECT_TRUE(FlagSet(kLevelStart, kFlagsA, ids[2]));
  EXPECT_FALSE(FlagSet(kLevelStart, kFlagsB, ids[2]));
}

}  // namespace
}  // namespace veskara::guest
