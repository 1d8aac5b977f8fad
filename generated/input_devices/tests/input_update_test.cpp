// The per-poll update of a device (buttons, edges, axis copies and every control kind), the
// mask-entry lookup, the key map, key release, key publication and the input manager's life.
#include <cmath>
#include <string>
#include <vector>

#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

class InputUpdateTest : public kit::testing::GuestTest {
 protected:
  InputUpdateTest() {
    Fake(0x82335C38, "Heap::Alloc", [this](kit::PPCContext& c, uint8_t*) {
      c.r3.u64 = alloc_fails_ ? 0 : Allocate(c.r3.u32);
    });
    Fake(0x82335DC8, "Heap::Free");
    // The image's shaping constants: scale, centre, zero, one and the three doubles.
    WriteF32(0x82002530, 2.0f);
    WriteF32(0x8200134C, 0.5f);
    WriteF32(0x82000734, 0.0f);
    WriteF32(0x82001ED0, 1.0f);
    WriteF64(0x82059BB0, 0.125);
    WriteF64(0x82007B88, 0.75);
    WriteF64(0x82002368, 0.875);
  }
  uint32_t Device() { return Allocate(1252); }
  void Control(uint32_t device, uint32_t i, uint32_t index, uint32_t kind, float p, uint32_t extra) {
    const uint32_t r = device + 208 + 16 * i;
    WriteU32(r, index);
    WriteU32(r + 4, kind);
    WriteF32(r + 8, p);
    WriteU32(r + 12, extra);
    WriteU32(device + 204, i + 1);
  }
  float Value(uint32_t device, uint32_t i) { return ReadF32(device + 16 + 4 * i); }
  void SetValue(uint32_t device, uint32_t i, float v) { WriteF32(device + 16 + 4 * i, v); }
  bool alloc_fails_ = false;
};

TEST_F(InputUpdateTest, ButtonsCarryTheirEdgesForOneUpdate) {
  const uint32_t d = Device();
  const uint32_t masks = Allocate(24);
  WriteWords(masks, {0x1, 0x100, 0x6, 0x200, 0x8, 0x400});
  WriteU32(d + 188, 3);
  WriteU32(d + 192, masks);
  const uint32_t raw = Allocate(16);
  Run(0x82321118, d, 0x3u, raw);
  EXPECT_EQ(ReadU32(d + 4), 0x300u);
  EXPECT_EQ(ReadU32(d + 8), 0x300u);
  EXPECT_EQ(ReadU32(d + 12), 0u);
  Run(0x82321118, d, 0x3u, raw);
  EXPECT_EQ(ReadU32(d + 4), 0x300u);
  EXPECT_EQ(ReadU32(d + 8), 0u);
  EXPECT_EQ(ReadU32(d + 12), 0u);
  Run(0x82321118, d, 0x8u, raw);
  EXPECT_EQ(ReadU32(d + 4), 0x400u);
  EXPECT_EQ(ReadU32(d + 8), 0x400u);
  EXPECT_EQ(ReadU32(d + 12), 0x300u);
}

TEST_F(InputUpdateTest, AxisCopiesFeedTheValuesBeforeTheControls) {
  const uint32_t d = Device();
  const uint32_t copies = Allocate(16);
  WriteWords(copies, {2, 7, 0, 3});
  WriteU32(d + 196, 2);
  WriteU32(d + 200, copies);
  const uint32_t raw = Allocate(16);
  WriteF32(raw, 0.25f);
  WriteF32(raw + 8, 0.75f);
  Control(d, 0, 7, 4, 0.0f, 0);  // re-centres the copied value
  Run(0x82321118, d, 0u, raw);
  EXPECT_EQ(Value(d, 3), 0.25f);
  EXPECT_EQ(Value(d, 7), 0.5f);
  EXPECT_EQ(ReadU32(d + 4), 0u) << "no mask table: no buttons";
}

struct KindCase {
  uint32_t kind;
  float v, p;
  float want;
};

TEST_F(InputUpdateTest, EachControlKindShapesItsValue) {
  const KindCase cases[] = {
      {1, 0.3f, 0.0f, -0.3f},    {2, 0.6f, 0.2f, 0.5f},     {2, 0.1f, 0.2f, 0.0f},   {3, 0.6f, 0.2f, -0.5f},
      {4, 0.75f, 0.0f, 0.5f},    {5, 0.9f, 0.2f, 0.75f},    {5, 0.1f, 0.2f, -0.75f}, {5, 0.55f, 0.2f, 0.0f},
      {8, 0.9f, 0.2f, -0.75f},   {8, 0.1f, 0.2f, 0.75f},    {7, 0.75f, 0.0f, -0.5f}, {12, 0.9f, 0.2f, 0.75f},
      {12, 0.1f, 0.2f, -0.75f},  {12, 0.55f, 0.2f, 0.0f},   {13, 0.75f, 0.0f, 0.5f}, {13, 0.25f, 0.0f, 0.25f},
      {13, 1.5f, 0.0f, 1.75f},   {99, 0.3f, 0.0f, 0.3f},    {0, 0.3f, 0.0f, 0.3f},
  };
  for (const KindCase& c : cases) {
    const uint32_t d = Device();
    SetValue(d, 4, c.v);
    Control(d, 0, 4, c.kind, c.p, 0);
    Run(0x82321118, d, 0u, 0u);
    EXPECT_NEAR(Value(d, 4), c.want, 1e-6) << "kind " << c.kind << " value " << c.v;
  }
}

TEST_F(InputUpdateTest, ThresholdsPressButtonsAtEquality) {
  const uint32_t d = Device();
  SetValue(d, 0, 0.5f);
  SetValue(d, 1, 0.5f);
  SetValue(d, 2, 0.4f);
  Control(d, 0, 0, 10, 0.5f, 0x10);
  Control(d, 1, 1, 11, 0.5f, 0x20);
  Control(d, 2, 2, 10, 0.5f, 0x40);
  Run(0x82321118, d, 0u, 0u);
  EXPECT_EQ(ReadU32(d + 4), 0x30u);
  EXPECT_EQ(Value(d, 0), 0.5f);
}

TEST_F(InputUpdateTest, RadialDeadZonesShapeBothValuesOfAPair) {
  struct Case {
    uint32_t kind;
    float x, y;  // raw values, centred at 0.5 and scaled by 2
    float want_x, want_y;
  };
  const Case cases[] = {
      {6, 0.65f, 0.7f, 0.225f, 0.3f},   // radius 0.5, past the dead zone 0.2 by 0.3 of 0.8
      {9, 0.65f, 0.7f, -0.225f, 0.3f},  // the same with x negated
      {6, 0.55f, 0.55f, 0.0f, 0.0f},    // inside: both zero
      {6, 1.5f, 0.5f, 1.0f, 0.0f},      // beyond full travel: at most one
  };
  for (const Case& c : cases) {
    const uint32_t d = Device();
    SetValue(d, 2, c.x);
    SetValue(d, 9, c.y);
    Control(d, 0, 2, c.kind, 0.2f, 9);
    Run(0x82321118, d, 0u, 0u);
    EXPECT_NEAR(Value(d, 2), c.want_x, 1e-6) << c.kind << " " << c.x << "," << c.y;
    EXPECT_NEAR(Value(d, 9), c.want_y, 1e-6) << c.kind << " " << c.x << "," << c.y;
  }
}

TEST_F(InputUpdateTest, TheTriggerControlWritesValueFive) {
  struct Case {
    float v;
    float want5;
  };
  for (const Case c : {Case{0.25f, 0.5f}, Case{1.0f, 0.125f}, Case{-0.25f, 0.75f}}) {
    const uint32_t d = Device();
    SetValue(d, 11, c.v);
    Control(d, 0, 11, 14, 0.0f, 0);
    Run(0x82321118, d, 0u, 0u);
    EXPECT_EQ(Value(d, 5), c.want5) << c.v;
    EXPECT_EQ(Value(d, 11), c.v);
  }
}

TEST_F(InputUpdateTest, MaskEntriesAreFoundOnlyUpToTheCount) {
  const uint32_t d = Device();
  EXPECT_EQ(Run(0x82320A88, d, 0u), 0u) << "no entries";
  const uint32_t masks = Allocate(24);
  WriteWords(masks, {3, 0x1, 1, 0x2, 4, 0x4});
  WriteU32(d + 188, 3);
  WriteU32(d + 192, masks);
  EXPECT_EQ(Run(0x82320A88, d, 1u), masks + 8);
  EXPECT_EQ(Run(0x82320A88, d, 3u), masks);
  EXPECT_EQ(Run(0x82320A88, d, 4u), 0u) << "a key above the count is never searched";
  EXPECT_EQ(Run(0x82320A88, d, 2u), 0u);
}

TEST_F(InputUpdateTest, TheKeyMapHas256EntriesByCode) {
  const uint32_t d = Device();
  const uint32_t pairs = Allocate(32);
  WriteWords(pairs, {65, 7, 256, 9, 65, 8, 255, 3});
  Run(0x82321618, d, 4u, pairs);
  EXPECT_EQ(ReadU32(d + 728), 256u);
  const uint32_t map = ReadU32(d + 724);
  ASSERT_NE(map, 0u);
  EXPECT_EQ(ReadU32(map + 8 * 65), 65u);
  EXPECT_EQ(ReadU32(map + 8 * 65 + 4), 8u) << "the later pair of one code wins";
  EXPECT_EQ(ReadU32(map + 8 * 255 + 4), 3u);
  EXPECT_EQ(ReadU32(map + 8 * 0 + 4), 0u);
  WriteWords(pairs, {1, 5});
  Run(0x82321618, d, 1u, pairs);
  EXPECT_EQ(ReadU32(d + 724), map) << "the block is kept";
  EXPECT_EQ(ReadU32(map + 8 * 65 + 4), 0u) << "and cleared before it is filled";
  EXPECT_EQ(ReadU32(map + 8 + 4), 5u);
}

TEST_F(InputUpdateTest, AKeyMapWithoutMemoryKeepsOnlyItsCount) {
  alloc_fails_ = true;
  const uint32_t d = Device();
  const uint32_t pairs = Allocate(8);
  WriteWords(pairs, {1, 5});
  Run(0x82321618, d, 1u, pairs);
  EXPECT_EQ(ReadU32(d + 728), 256u);
  EXPECT_EQ(ReadU32(d + 724), 0u);
}

TEST_F(InputUpdateTest, AReleasedKeyNotifiesWhenItWasDown) {
  Fake(0x82320C68, "KeyInputDevice::NotifyListeners");
  const uint32_t d = Device();
  kit::StoreU8(base, d + 740 + 20, 1);
  Run(0x82320CD8, d, 20u);
  EXPECT_EQ(CallCount("KeyInputDevice::NotifyListeners"), 0) << "previous state 0: quiet";
  EXPECT_EQ(kit::LoadU8(base, d + 996 + 20), 1u);
  EXPECT_EQ(kit::LoadU8(base, d + 740 + 20), 0u);
  Run(0x82320CD8, d, 20u);
  ASSERT_EQ(CallCount("KeyInputDevice::NotifyListeners"), 1);
  EXPECT_EQ(call_log().back().r4, 20u);
  EXPECT_EQ(call_log().back().r5, 0u);
  EXPECT_EQ(kit::LoadU8(base, d + 996 + 20), 0u);
}

TEST_F(InputUpdateTest, TheKeyboardPublishesEveryMappedKey) {
  for (uint32_t i = 0; i < 82; ++i) WriteWords(0x82559010 + 8 * i, {100 + i, 81 - i});
  const uint32_t keyboard = Allocate(16);
  const uint32_t vtable = Allocate(64);
  WriteU32(keyboard, vtable);
  WriteU32(vtable + 44, 0x82710000);
  Fake(0x82710000, "get key state", [](kit::PPCContext& c, uint8_t*) { c.r3.u64 = 0x300 | (c.r4.u32 & 0x7F); });
  Run(0x82320BE8, keyboard);
  EXPECT_EQ(CallCount("get key state"), 82);
  EXPECT_EQ(ReadU32(0x825BD5E0 + 4 * 81), 100u);
  EXPECT_EQ(ReadU32(0x825BD5E0), (100u + 81u) & 0x7F) << "only the low byte is stored";
}

TEST_F(InputUpdateTest, DestroyFreesOnlyWithTheFlag) {
  Fake(0x82320E88, "InputDevice::~InputDevice");
  const uint32_t d = Device();
  EXPECT_EQ(Run(0x82321B70, d, 0u), d);
  EXPECT_EQ(CallCount("Heap::Free"), 0);
  EXPECT_EQ(Run(0x82321B70, d, 1u), d);
  EXPECT_EQ(CallCount("InputDevice::~InputDevice"), 2);
  EXPECT_EQ(CallCount("Heap::Free"), 1);
}

class InputManagerTest : public InputUpdateTest {
 protected:
  InputManagerTest() {
    Fake(0x823274C0, "Manager::Manager");
    Fake(0x823275A8, "Manager::~Manager");
    Fake(0x823361F0, "EngineObject::SetName");
    Fake(0x82320DC8, "InputDevice::InputDevice");
    Fake(0x82309AD0, "String::ConstructFromCStr");
  }
};

TEST_F(InputManagerTest, EverySlotStartsWithItsKindsDefaultDevice) {
  const uint32_t m = Allocate(268);
  WriteU32(m + 8, 0xFF);
  Run(0x82321D80, m);
  EXPECT_EQ(ReadU32(m), 0x8200E3A8u);
  EXPECT_EQ(ReadU32(m + 28), 0xFFFFFC34u);
  EXPECT_EQ(ReadU32(m + 8), 0xF7u);
  EXPECT_EQ(ReadU32(m + 132), 4u);
  EXPECT_EQ(ReadU32(m + 136), 0u);
  const uint32_t kind1 = ReadU32(m + 240), kind2 = ReadU32(m + 244), kind3 = ReadU32(m + 248);
  EXPECT_EQ(ReadU32(kind1), 0x8200E2B8u);
  EXPECT_EQ(kit::LoadU8(base, kind1 + 720), 1u);
  EXPECT_EQ(ReadU32(kind2), 0x8200E2E8u);
  EXPECT_EQ(ReadU32(kind2 + 176), 2u);
  EXPECT_EQ(ReadU32(kind3), 0x8200E37Cu);
  EXPECT_EQ(ReadU32(kind3 + 176), 3u);
  for (uint32_t slot = 0; slot < 8; ++slot) {
    EXPECT_EQ(ReadU32(m + 144 + 4 * slot), kind1);
    EXPECT_EQ(ReadU32(m + 176 + 4 * slot), kind2);
    EXPECT_EQ(ReadU32(m + 208 + 4 * slot), kind3);
  }
  EXPECT_EQ(CallCount("InputDevice::InputDevice"), 3);
  EXPECT_EQ(CallCount("String::ConstructFromCStr"), 3);
  EXPECT_EQ(ReadU32(m + 252) | ReadU32(m + 256) | ReadU32(m + 260), 0u);
}

TEST_F(InputManagerTest, DefaultsWithoutMemoryLeaveTheirSlotsEmpty) {
  alloc_fails_ = true;
  const uint32_t m = Allocate(268);
  Run(0x82321D80, m);
  for (uint32_t offset = 144; offset < 252; offset += 4) EXPECT_EQ(ReadU32(m + offset), 0u) << offset;
  EXPECT_EQ(CallCount("InputDevice::InputDevice"), 0);
}

TEST_F(InputManagerTest, DestructionDestroysOwnedDevicesThenTheDefaults) {
  const uint32_t m = Allocate(268);
  Run(0x82321D80, m);
  std::vector<uint32_t> destroyed;
  const uint32_t vtable = Allocate(8);
  WriteU32(vtable, 0x82710020);
  Fake(0x82710020, "destroy", [&](kit::PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r4.u32, 1u);
    destroyed.push_back(c.r3.u32);
  });
  const uint32_t d = Allocate(720);
  WriteU32(d, vtable);
  const uint32_t data = Allocate(8);
  WriteWords(data, {0, d});
  WriteU32(m + 136, 2);
  WriteU32(m + 140, data);
  for (uint32_t offset : {240u, 244u, 248u}) WriteU32(ReadU32(m + offset), vtable);
  EXPECT_EQ(Run(0x82321C00, m, 1u), m);
  EXPECT_EQ(destroyed, (std::vector<uint32_t>{d, ReadU32(m + 240), ReadU32(m + 244), ReadU32(m + 248)}));
  EXPECT_EQ(CallCount("Manager::~Manager"), 1);
  EXPECT_EQ(CallCount("Heap::Free"), 2) << "the device data, then the manager";
}

}  // namespace
}  // namespace veskara::guest
