// The save storage's device queries, state and operation starts, and its small conversions.

#include <filesystem>

#include "kit/system/xam/content_devices.h"
#include "kit/testing/guest_test.h"
#include "save_storage/save_storage.h"

namespace veskara::guest {
namespace {

class SaveStorageTest : public kit::testing::GuestTest {
 protected:
  SaveStorageTest() {
    kit::system::xam::SetContentDevices({{1, 1, std::filesystem::temp_directory_path()}});
    Fake(0x8234BA80, "SaveStorage::ReplaceHeldObject", [this](kit::PPCContext& c, uint8_t*) { WriteU32(c.r3.u32 + 144, c.r4.u32); });
    Fake(0x82348A08, "SignInTable::Refresh");
    Fake(0x82349AC8, "String::AssignShared");
    Fake(0x82349A70, "String::Release");
    WriteU32(storage + 140, factory);
    WriteVtable(factory_vtable, {0, 0, 0, 0x82710000});
    WriteU32(factory, factory_vtable);
    WriteVtable(companion_vtable, {0, 0x82710004});
    Fake(0x82710000, "make companion", [this](kit::PPCContext& c, uint8_t*) {
      const uint32_t companion = Allocate(16);
      WriteU32(companion, companion_vtable);
      c.r3.u64 = companion;
    });
    Fake(0x82710004, "destroy companion");
  }
  ~SaveStorageTest() override { kit::system::xam::SetContentDevices({{1, 1, std::filesystem::temp_directory_path()}}); }

  const uint32_t storage = Allocate(272);
  const uint32_t factory = Allocate(8);
  const uint32_t factory_vtable = Allocate(16);
  const uint32_t companion_vtable = Allocate(16);
};

TEST_F(SaveStorageTest, ADeviceThatIsNotConnectedAnswers1167) {
  const uint32_t record = Allocate(80);
  EXPECT_EQ(kit::CallHost(ctx, base, &kit::system::xam::XamContentGetDeviceData, 2u, record), 1167u);
  EXPECT_EQ(kit::CallHost(ctx, base, &kit::system::xam::XamContentGetDeviceData, 1u, record), 0u);
  EXPECT_EQ(ReadU32(record), 1u);
  EXPECT_EQ(Run(0x823409F8, 0u, 1u), 1u);
  EXPECT_EQ(Run(0x823409F8, 0u, 2u), 0u);
  EXPECT_EQ(Run(0x823409F8, 0u, 0u), 0u);
}

TEST_F(SaveStorageTest, ContentSizeCountsDataHeaderAndHashBlocks) {
  struct Case {
    uint64_t size;
    uint32_t files;
    uint64_t space;
  };
  const Case cases[] = {
      {0x100000, 1, (6 + 258 + 26) * 4096ull},
      {1, 1, (2 * 1 + 3 + 26) * 4096ull},           // n = 1 + 2, h0 = 1
      {170 * 4096 - 8192, 1, (2 * 1 + 170 + 26) * 4096ull},  // n = 170: no second hash level
  };
  for (const Case& c : cases) EXPECT_EQ(Run(0x824A9488, c.size, c.files), c.space) << c.size;
}

TEST_F(SaveStorageTest, RoomIsTheMinimumSaveAgainstTheFreeBytes) {
  WriteU32(storage + 152, 1000);
  EXPECT_EQ(Run(0x82340B90, storage, 0u), 0u);
  EXPECT_EQ(Run(0x82340B90, storage, 2u), 0u) << "a device that is not connected has no room";
  Fake(0x824A9488, "content size", [](kit::PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  EXPECT_EQ(Run(0x82340B90, storage, 1u), 1u);
  EXPECT_EQ(call_log().back().r3, 0x100000u) << "the smallest save is 1 MB";
  EXPECT_EQ(call_log().back().r4, 1u);
  Fake(0x824A9488, "content size", [](kit::PPCContext& c, uint8_t*) { c.r3.u64 = ~0ull; });
  EXPECT_EQ(Run(0x82340B90, storage, 1u), 0u);
}

TEST_F(SaveStorageTest, SomeStatesDropTheHeldContent) {
  for (const uint32_t state : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u}) {
    WriteU32(storage + 144, 0x51000000);
    Run(0x82340A58, storage, state);
    const bool drops = state == 3 || state == 5 || state == 7 || state == 8 || state == 9;
    EXPECT_EQ(ReadU32(storage + 144), drops ? 0u : 0x51000000u) << state;
    EXPECT_EQ(ReadU32(storage + 132), state);
  }
}

TEST_F(SaveStorageTest, SavingStartsWithTheOperationTheHeldContentAllows) {
  const uint32_t slot = Allocate(12);
  const uint32_t name = Allocate(4);
  struct Case {
    uint32_t mode;
    uint32_t held;
    uint32_t operation, follow_up;
  };
  for (const Case& c : {Case{0, 0x51000000, 1, 3}, Case{1, 0, 1, 3}, Case{1, 0x51000000, 3, 1}, Case{2, 0, 3, 1}}) {
    WriteU32(storage + 208, slot);
    WriteU32(storage + 144, c.held);
    Run(0x82340FE8, storage, slot, 5u, 6u, name, c.mode);
    EXPECT_EQ(ReadU32(storage + 244), c.operation) << c.mode;
    EXPECT_EQ(ReadU32(storage + 248), c.follow_up) << c.mode;
    EXPECT_EQ(ReadU32(storage + 132), 2u);
    EXPECT_EQ(ReadU32(storage + 144), c.held) << "the same user keeps the held content";
  }
  WriteU32(slot + 4, 0xFFFFFFFF);
  WriteU32(storage + 244, 0);
  Run(0x82340FE8, storage, slot, 5u, 6u, name, 0u);
  EXPECT_EQ(ReadU32(storage + 132), 10u);
  EXPECT_EQ(ReadU32(storage + 244), 0u);
}

TEST_F(SaveStorageTest, SigningOutStopsOnlyTheOperationsThatAllowIt) {
  const uint32_t slot = Allocate(12);
  WriteU32(slot + 4, 0xFFFFFFFF);
  WriteU32(storage + 208, slot);
  for (const uint32_t operation : {1u, 3u, 4u, 7u}) {
    WriteU32(storage + 244, operation);
    WriteU32(storage + 132, 2);
    Run(0x82341278, storage + 200, slot);
    const bool stops = operation != 3 && operation != 4;
    EXPECT_EQ(ReadU32(storage + 244), stops ? 0u : operation) << operation;
    EXPECT_EQ(ReadU32(storage + 132), stops ? 4u : 2u) << operation;
  }
}

TEST_F(SaveStorageTest, RequestsGoToTheirHandler) {
  Fake(0x8241C608, "SaveGame::Write");
  Fake(0x8241DB70, "SaveGame::HandleRequest12");
  for (const uint32_t request : {3u, 12u, 0u, 13u}) {
    WriteU32(storage + 244, request);
    Run(0x82340AD8, storage);
  }
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"SaveGame::Write", "SaveGame::HandleRequest12"}));
  EXPECT_EQ(call_log()[0].r3, storage);
}

TEST_F(SaveStorageTest, ContentNumbersNeedTheirMarker) {
  WriteCString(0x8200FF64, "_");
  const uint32_t name = Allocate(64);
  WriteCString(name, "save_42");
  EXPECT_EQ(Run(0x82340E50, name), 42u);
  WriteCString(name, "noMarker");
  EXPECT_EQ(Run(0x82340E50, name), 0u);
}

TEST_F(SaveStorageTest, WordsCompareUnsigned) {
  const uint32_t a = Allocate(4), b = Allocate(4);
  WriteU32(a, 0xFFFFFFFF);
  WriteU32(b, 1);
  EXPECT_EQ(static_cast<int32_t>(Run(0x82340B68, a, b)), 1);
  EXPECT_EQ(static_cast<int32_t>(Run(0x82340B68, b, a)), -1);
  EXPECT_EQ(Run(0x82340B68, a, a), 0u);
}

}  // namespace
}  // namespace veskara::guest
