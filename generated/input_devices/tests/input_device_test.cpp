// Input devices: bindings, event records, polling, key states with listeners, the character
// map, and the manager's filing and update.

#include <string>
#include <vector>

#include "input_devices/input_device.h"
#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

class InputDeviceTest : public kit::testing::GuestTest {
 protected:
  InputDeviceTest() {
    Fake(0x82335C38, "Heap::Alloc", [this](kit::PPCContext& c, uint8_t*) {
      c.r3.u64 = c.r3.u32 == 0xFFFFFFFF ? 0 : Allocate(c.r3.u32 + 8);
    });
    Fake(0x82335DC8, "Heap::Free");
  }
  // A device with the given numbers of button and axis names.
  uint32_t Device(uint32_t buttons, uint32_t axes) {
    const uint32_t d = Allocate(1252);
    WriteU32(d + 152, buttons);
    WriteU32(d + 168, axes);
    return d;
  }
  uint32_t Table(std::initializer_list<uint32_t> words) {
    const uint32_t t = Allocate(4 * static_cast<uint32_t>(words.size()) + 4);
    WriteWords(t, words);
    return t;
  }
};

TEST_F(InputDeviceTest, BindingsAreCutToTheNames) {
  const uint32_t d = Device(2, 0);
  Run(0x82320EF8, d, 3u, Table({10, 1, 11, 2, 12, 4}), 1u, Table({20, 1}));
  EXPECT_EQ(ReadU32(d + 188), 2u);
  EXPECT_EQ(ReadU32(d + 196), 0u);
  const uint32_t block = ReadU32(d + 192);
  EXPECT_EQ(ReadU32(block + 8), 11u);
  EXPECT_EQ(Run(0x82320AE0, d, 2u), block + 8);
  EXPECT_EQ(Run(0x82320AE0, d, 4u), 0u);
}

TEST_F(InputDeviceTest, LinkedEventRecordsAreRewritten) {
  WriteF32(0x82000734, 0.5f);
  const uint32_t d = Device(0, 0);
  const uint32_t records = Allocate(16 * 40);
  WriteWords(records, {7, 9, 0, 0, /**/ 1, 2, 0, 7, /**/ 7, 9, 0x3F800000, 3, /**/ 7, 6, 0, 3});
  Run(0x82321038, d, 40u, records);
  EXPECT_EQ(ReadU32(d + 204), 32u);
  EXPECT_EQ(ReadU32(d + 208 + 4), 9u) << "the first record is never rewritten";
  EXPECT_EQ(ReadU32(d + 208 + 32 + 4), 1u);
  EXPECT_EQ(ReadF32(d + 208 + 32 + 8), 0.5f);
  EXPECT_EQ(ReadU32(d + 208 + 32 + 12), 0u);
  EXPECT_EQ(ReadU32(d + 208 + 48 + 4), 0u);
}

TEST_F(InputDeviceTest, PollingOrsTheMasksOfActiveCodes) {
  const uint32_t d = Device(3, 0);
  const uint32_t vtable = Allocate(64);
  WriteU32(vtable + 44, 0x82710000);
  WriteU32(d, vtable);
  Fake(0x82710000, "query", [](kit::PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 == 10 ? 1 : c.r4.u32 == 11 ? 2 : 0x101; });
  Run(0x82321570, d);
  EXPECT_EQ(ReadU32(d + 4), 0u);
  EXPECT_EQ(ReadU32(d + 12), 0xFFFFFFFFu);
  Run(0x82320EF8, d, 3u, Table({10, 1, 11, 2, 12, 4}), 0u, 0u);
  WriteU32(d + 8, 5);
  Run(0x82321570, d);
  EXPECT_EQ(ReadU32(d + 4), 0x5u);
  EXPECT_EQ(ReadU32(d + 8), 0u);
  EXPECT_EQ(ReadU32(d + 12), ~0x5u);
}

TEST_F(InputDeviceTest, KeysNotifyTheListenersWhoseRangeHoldsThem) {
  const uint32_t d = Device(0, 0);
  const uint32_t vtable = Allocate(8);
  WriteU32(vtable, 0x82710010);
  std::vector<std::string> told;
  Fake(0x82710010, "listener", [&](kit::PPCContext& c, uint8_t*) {
    told.push_back(std::to_string(ReadU32(c.r3.u32 + 12)) + ":" + std::to_string(c.r4.u32) + "=" + std::to_string(c.r5.u32));
  });
  const auto listener = [&](uint32_t id, uint16_t first, uint16_t last) {
    const uint32_t node = Allocate(16);
    WriteWords(node, {vtable, 0, static_cast<uint32_t>(first) << 16 | last, id});
    Run(0x82320C50, d, node);
  };
  listener(1, 0, 100);
  listener(2, 10, 10);
  listener(3, 20, 10);
  Run(0x82320C50, d, 0u);
  Run(0x82320D28, d, 10u);
  EXPECT_EQ(told, (std::vector<std::string>{"2:10=1", "1:10=1"}));
  told.clear();
  Run(0x82320D28, d, 10u);  // previous 0, current 1: notifies again
  Run(0x82320D28, d, 10u);  // both 1: quiet
  EXPECT_EQ(told, (std::vector<std::string>{"2:10=1", "1:10=1"}));
  EXPECT_EQ(kit::LoadU8(base, d + 740 + 10), 1u);
  EXPECT_EQ(kit::LoadU8(base, d + 996 + 10), 1u);
}

TEST_F(InputDeviceTest, TheCharacterMapIsRebuiltOnEveryCall) {
  const uint32_t d = Device(0, 0);
  EXPECT_EQ(Run(0x82320BB0, d, 65u, 0u), 0u) << "no table yet";
  const uint32_t entries = Allocate(32);
  WriteWords(entries, {65, 0x61410000, 300, 0x78580000});
  Run(0x82321968, d, 2u, entries);
  EXPECT_EQ(Run(0x82320BB0, d, 65u, 0u), static_cast<uint32_t>('a'));
  EXPECT_EQ(Run(0x82320BB0, d, 65u, 2u), static_cast<uint32_t>('A'));
  EXPECT_EQ(ReadU32(d + 732), 256u);
  WriteWords(entries, {66, 0x62420000});
  Run(0x82321968, d, 1u, entries);
  EXPECT_EQ(Run(0x82320BB0, d, 65u, 0u), 0u);
  EXPECT_EQ(Run(0x82320BB0, d, 66u, 1u), static_cast<uint32_t>('B'));
}

TEST_F(InputDeviceTest, TheManagerFilesEightDevicesPerKind) {
  const uint32_t manager = Allocate(264);
  Fake(0x820A7DE8, "PtrArray::Grow", [this](kit::PPCContext& c, uint8_t*) {
    const uint32_t data = Allocate(4 * 16);
    const uint32_t old = ReadU32(c.r3.u32 + 12);
    for (uint32_t i = 0; old && i < ReadU32(c.r3.u32 + 8); ++i) WriteU32(data + 4 * i, ReadU32(old + 4 * i));
    WriteU32(c.r3.u32 + 12, data);
    WriteU32(c.r3.u32, 16);
  });
  const uint32_t vtable = Allocate(64);
  std::vector<std::string> calls;
  for (const uint32_t slot : {2u, 3u, 4u, 7u}) {
    WriteU32(vtable + 4 * slot, 0x82710100 + 4 * slot);
    Fake(0x82710100 + 4 * slot, "slot " + std::to_string(slot),
         [&calls, slot](kit::PPCContext&, uint8_t*) { calls.push_back(std::to_string(slot)); });
  }
  std::vector<uint32_t> devices;
  for (uint32_t i = 0; i < 10; ++i) {
    const uint32_t d = Allocate(720);
    WriteU32(d, vtable);
    WriteU32(d + 176, i < 9 ? 3 : 4);
    devices.push_back(d);
    Run(0x82321C50, manager, d);
  }
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3), (std::vector<std::string>{"2", "4", "3"}));
  EXPECT_EQ(ReadU32(manager + 136), 10u);
  EXPECT_EQ(ReadU32(manager + 260), 9u);
  EXPECT_EQ(ReadU32(manager + 208 + 28), devices[7]);
  EXPECT_EQ(ReadU32(manager + 240), 0u) << "the ninth has no slot to overwrite the next field";
  calls.clear();
  Run(0x82320D78, manager);
  EXPECT_EQ(calls.size(), 10u);
}

}  // namespace
}  // namespace veskara::guest
