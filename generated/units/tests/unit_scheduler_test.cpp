// The unit scheduler's list and its per-frame update, the unit object's parameter setter and
// property registration, and the parent transform queries.

#include <string>
#include <vector>

#include "kit/testing/guest_test.h"
#include "kit/testing/log_capture.h"
#include "units/unit_object.h"
#include "units/unit_scheduler.h"

namespace veskara::guest {
namespace {

constexpr uint32_t kScheduler = 0x8263F6F0;

class UnitSchedulerTest : public kit::testing::GuestTest {
 protected:
  UnitSchedulerTest() {
    Fake(0x82379308, "EntryArray::Resize", [this](kit::PPCContext& c, uint8_t*) {
      const uint32_t array = c.r3.u32;  // scheduler + 128
      if (ReadU32(array + 4) < c.r4.u32) {
        const uint32_t data = Allocate(12 * 16);
        const uint32_t old = ReadU32(array + 16);
        for (uint32_t i = 0; old && i < 12 * ReadU32(array + 12); i += 4) WriteU32(data + i, ReadU32(old + i));
        WriteU32(array + 16, data);
        WriteU32(array + 4, 16);
      }
      WriteU32(array + 12, c.r4.u32);
    });
    FakeReturning(0x82407FE0, "ScheduledUnit::Start", 1);
  }
  uint32_t Object() { return Allocate(1168); }
  std::vector<uint32_t> Listed() const {
    std::vector<uint32_t> units;
    for (uint32_t i = 0; i < ReadU32(kScheduler + 140); ++i) units.push_back(ReadU32(ReadU32(kScheduler + 144) + 12 * i));
    return units;
  }
};

TEST_F(UnitSchedulerTest, SchedulingAndRemovalKeepTheOrder) {
  const uint32_t a = Object(), b = Object(), c = Object();
  for (const uint32_t o : {a, b, c}) EXPECT_EQ(Run(0x82323C10, o, 7u), 1u);
  EXPECT_EQ(Listed(), (std::vector<uint32_t>{a + 512, b + 512, c + 512}));
  EXPECT_EQ(ReadU32(c + 1104), 2u);
  EXPECT_EQ(Run(0x82323080, kScheduler, b + 512), 1u);
  EXPECT_EQ(Listed(), (std::vector<uint32_t>{a + 512, c + 512}));
  EXPECT_EQ(ReadU32(b + 1104), 0u);
  EXPECT_EQ(Run(0x82323080, kScheduler, b + 512), 0u);
  Run(0x82323C10, a, 7u);  // listed again: moves to the end
  EXPECT_EQ(Listed(), (std::vector<uint32_t>{c + 512, a + 512}));
  FakeReturning(0x82407FE0, "ScheduledUnit::Start", 0);
  EXPECT_EQ(Run(0x82323C10, c, 7u), 0u);
  EXPECT_EQ(Listed(), std::vector<uint32_t>{a + 512}) << "a unit that cannot start leaves the list";
}

TEST_F(UnitSchedulerTest, TheRateIsClamped) {
  WriteF32(0x82059FDC, 10.0f);
  WriteF32(0x82059DE4, 120.0f);
  for (const auto& [rate, stored] : std::vector<std::pair<double, float>>{{5, 10}, {60, 60}, {500, 120}}) {
    Run(0x823222E0, kScheduler, rate);
    EXPECT_EQ(ReadF32(kScheduler + 156), stored) << rate;
  }
}

TEST_F(UnitSchedulerTest, TheStagedUpdateSettlesEveryUnit) {
  WriteF32(0x82001ED0, 1.0f);
  WriteF32(kScheduler + 156, 4.0f);
  WriteU8(kScheduler + 160, 1);
  const uint32_t a = Object(), b = Object(), idle = Object();
  for (const uint32_t o : {a, b, idle}) Run(0x82323C10, o, 0u);
  const uint32_t entries = ReadU32(kScheduler + 144);
  WriteU8(entries + 8, 1);
  WriteU8(entries + 12 + 8, 1);
  std::vector<std::string> log;
  const auto name = [&](uint32_t unit) { return unit == a + 512 ? "a" : unit == b + 512 ? "b" : "idle"; };
  int b_passes = 0;
  Fake(0x82407260, "prepare", [&](kit::PPCContext& c, uint8_t*) { log.push_back(std::string("prepare ") + name(c.r3.u32) + std::to_string(c.r4.u8)); });
  Fake(0x82403A60, "step", [&](kit::PPCContext& c, uint8_t*) { log.push_back(std::string("step ") + name(c.r3.u32) + " " + std::to_string(c.f1.f64)); });
  Fake(0x82407B50, "pass", [&](kit::PPCContext& c, uint8_t*) {
    const std::string who = name(c.r3.u32);
    log.push_back("pass " + who + std::to_string(c.r4.u32));
    if (who == "b" && c.r4.u32 == 1 && b_passes++ == 0) {
      c.r3.u64 = 1;  // must wait for the frame memory service once
    } else {
      c.r3.u64 = 5;
    }
  });
  Fake(0x82407AD8, "finish", [&](kit::PPCContext& c, uint8_t*) { log.push_back(std::string("finish ") + name(c.r3.u32)); });
  FakeReturning(0x823F7F90, "frame memory service", 0);
  Fake(0x823F82A8, "frame memory wait", [&](kit::PPCContext&, uint8_t*) { log.push_back("wait"); });
  Run(0x82322850, kScheduler, 0.0);
  EXPECT_EQ(log, (std::vector<std::string>{"prepare a1", "prepare b1", "prepare idle0", "step a 0.250000",
                                           "step b 0.250000", "pass a1", "pass b1", "wait", "pass b1",
                                           "finish a", "finish b", "finish idle"}));
  EXPECT_EQ(kit::LoadU8(base, entries + 8), 0u) << "the step flags are cleared";
}

TEST_F(UnitSchedulerTest, TheSimpleUpdateLetsEachUnitUpdateItself) {
  const uint32_t a = Object();
  const uint32_t vtable = Allocate(32);
  WriteU32(vtable + 16, 0x82710000);
  WriteU32(a + 512, vtable);
  Run(0x82323C10, a, 0u);
  WriteU8(ReadU32(kScheduler + 144) + 8, 1);
  Fake(0x82407260, "prepare");
  ClearCallLog();
  Fake(0x82710000, "unit update");
  Fake(0x8240B170, "UnitCounters::Reset");
  Run(0x82322850, kScheduler, 0.0);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"prepare", "unit update", "UnitCounters::Reset"}));
  EXPECT_EQ(call_log()[0].r4, 0u);
  EXPECT_EQ(call_log()[2].r3, a + 512 + 164);
  EXPECT_EQ(kit::LoadU8(base, ReadU32(kScheduler + 144) + 8), 1u);
}

TEST_F(UnitSchedulerTest, ParametersApplyInOrderWithTheClampAndTheGuardedInteger) {
  WriteF32(0x82007030, 0.0f);
  WriteF32(0x82001ED0, 1.0f);
  const uint32_t o = Object();
  WriteU32(o + 776, 0x100);
  const uint32_t record = Allocate(72);
  WriteFloats(record + 4, {1, 2, 3, 4});
  WriteWords(record + 20, {1});
  WriteF32(record + 24, 5);
  WriteWords(record + 28, {0xAA, 0xBB, 1, 0, 1, 0, 1});
  WriteF32(record + 56, -2.0f);
  WriteU32(record + 68, 9);
  for (const uint32_t a : {0x82403958u, 0x82403988u, 0x824038C8u, 0x824038F8u, 0x82404770u, 0x82403928u, 0x82405630u,
                           0x82405AD0u, 0x82407138u, 0x82405B30u, 0x8240A1A0u}) {
    Fake(a, "unit " + std::to_string(a));
  }
  Run(0x82322D00, o, record);
  EXPECT_EQ(CallCount("unit " + std::to_string(0x8240A1A0u)), 0u) << "the integer needs byte +648";
  EXPECT_EQ(ReadU32(o + 776) & 0x100, 0u);
  EXPECT_EQ(ReadF32(o + 824), 0.0f);
  EXPECT_EQ(ReadU32(o + 848), 0xAAu);
  EXPECT_EQ(call_log()[2].f1, 3.0);
  EXPECT_EQ(call_log()[4].r4, 1u);
  WriteU8(o + 648, 1);
  WriteU32(record + 40, 7);
  Run(0x82322D00, o, record);
  EXPECT_EQ(ReadU32(o + 776) & 0x100, 0x100u);
  EXPECT_EQ(CallCount("unit " + std::to_string(0x8240A1A0u)), 1u);
  EXPECT_EQ(call_log().back().r3, o + 536);
  EXPECT_EQ(call_log().back().r4, 9u);
}

TEST_F(UnitSchedulerTest, RegistrationAppendsTwentyEightRecordsInOrder) {
  WriteU32(0x8263FCC8, 0x51000000);
  for (const uint32_t a : {0x82305010u, 0x82310178u, 0x8237C4B0u, 0x8237C3D0u, 0x82323A08u}) Fake(a, "add");
  Run(0x82323CB8);
  ASSERT_EQ(call_log().size(), 28u);
  EXPECT_EQ(call_log()[0].address, 0x82305010u);
  EXPECT_EQ(call_log()[0].r3, 0x51000000u);
  EXPECT_EQ(call_log()[0].r4, 0x8200EC80u);
  EXPECT_EQ(call_log()[0].r5, uint64_t(0x82322010) << 32);
  EXPECT_EQ(call_log()[8].address, 0x8237C4B0u);
  EXPECT_EQ(call_log()[11].address, 0x82323A08u);
  EXPECT_EQ(call_log()[23].address, 0x8237C3D0u);
  EXPECT_EQ(call_log()[27].r4, 0x8200E894u);
}

TEST_F(UnitSchedulerTest, SettingsPropertiesFallBackWithoutTheRecord) {
  WriteF32(0x8200134C, 0.5f);
  const uint32_t o = Object();
  EXPECT_EQ(Run(0x82322180, o), 8u);
  EXPECT_EQ(Run(0x82322160, o), 1u);
  EXPECT_EQ(RunF(0x823220F8, o), 0.5);
  Run(0x823221A0, o, 3u);  // nothing to set
  EXPECT_EQ(Run(0x823225A8, o), 0x825597F4u);
  const uint32_t settings = Allocate(32);
  WriteU32(o + 528, settings);
  WriteU8(o + 1160, 1);
  WriteU16(settings + 18, 12);
  EXPECT_EQ(Run(0x82322180, o), 12u);
  EXPECT_EQ(Run(0x82322618, o), 0x825597F4u) << "byte +16 is clear";
  WriteU8(settings + 16, 1);
  EXPECT_EQ(Run(0x82322618, o), 0x8200E5A8u);
  WriteF32(0x82000734, 0.25f);
  WriteF32(0x82059E98, 2.0f);
  Run(0x82322120, o, 0.1);
  EXPECT_EQ(ReadF32(settings + 12), 0.25f);
  Run(0x82322120, o, 9.0);
  EXPECT_EQ(ReadF32(settings + 12), 2.0f);
}

TEST_F(UnitSchedulerTest, DestroyingAScheduledObjectUnlistsItsUnit) {
  const uint32_t a = Object(), b = Object();
  Run(0x82323C10, a, 0u);
  Run(0x82323C10, b, 0u);
  for (const uint32_t o : {a, b}) {
    const uint32_t vtable = Allocate(32);
    WriteU32(vtable + 12, 0x82710020);
    WriteU32(o + 512, vtable);
  }
  Fake(0x82710020, "unit detach");
  Fake(0x824077D8, "~ScheduledUnit");
  Fake(0x82346948, "~SpatialObject");
  Fake(0x82335DC8, "Heap::Free");
  ClearCallLog();
  Run(0x82323AE8, a, 1u);
  EXPECT_EQ(Listed(), std::vector<uint32_t>{b + 512});
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"unit detach", "~ScheduledUnit", "~SpatialObject", "Heap::Free"}));
}

TEST_F(UnitSchedulerTest, ParentQueriesHoldTheParentAndRefuseAMissingOne) {
  kit::testing::LogCapture capture("core");
  const uint32_t child = Allocate(108), parent = Allocate(512), grand = Allocate(512);
  WriteU32(child + 64, parent);
  WriteU32(parent + 64, grand);
  WriteU32(parent + 4, 1);
  WriteU32(grand + 4, 1);
  WriteFloats(grand + 128, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1});
  const uint32_t matrix = Allocate(64);
  for (const auto& [state, first] : std::vector<std::pair<uint32_t, float>>{{0xC1, 1.0f}, {0x8, 2.0f}}) {
    WriteU32(parent + 36, state);
    EXPECT_EQ(Run(0x82323448, child), state == 0x8 ? 1u : 0u);
    EXPECT_EQ(Run(0x82323748, matrix, child), matrix);
    EXPECT_EQ(ReadF32(matrix), first);
    EXPECT_EQ(ReadF32(matrix + 48), state == 0x8 ? 5.0f : 0.0f);
    EXPECT_EQ(ReadU32(parent + 4), 1u);
    EXPECT_EQ(ReadU32(grand + 4), 1u);
  }
  const uint32_t orphan = Allocate(108);
  EXPECT_EQ(Run(0x82323448, orphan), 0u);
  Run(0x82323748, matrix, orphan);
  EXPECT_EQ(ReadF32(matrix + 48), 0.0f);
  Run(0x82323968, orphan, matrix);  // nothing to set
  EXPECT_TRUE(capture.Contains("has no parent"));
}

}  // namespace
}  // namespace veskara::guest
