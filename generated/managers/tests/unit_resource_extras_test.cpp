// The unit object's construction, creators and refresh; a resource's dependency removal and
// pooled creator; the two-form callback, the source vector copy and the stop step.
#include <cstring>
#include <string>
#include <vector>

#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;

class UnitResourceTest : public kit::testing::GuestTest {
 protected:
  UnitResourceTest() {
    Fake(0x82335C38, "Heap::Alloc", [this](kit::PPCContext& c, uint8_t*) {
      c.r3.u64 = fail ? 0 : Allocate(c.r3.u32 + 16, 16);
    });
    Fake(0x82335DC8, "Heap::Free");
  }
  bool fail = false;
};

TEST_F(UnitResourceTest, AUnitObjectIsConstructedWithItsMarks) {
  Fake(0x82346608, "SpatialObject::SpatialObject");
  Fake(0x824075F8, "ScheduledUnit::ScheduledUnit");
  Fake(0x823364C0, "EngineObject::SyncHandleFlags");
  Fake(0x823364F0, "EngineObject::SyncHandleState");
  const uint32_t o = static_cast<uint32_t>(Run(0x82322F98));
  ASSERT_NE(o, 0u);
  EXPECT_EQ(ReadU32(o), 0x8200E6A8u);
  EXPECT_EQ(ReadU32(o + 108), 0x8200E694u);
  EXPECT_EQ(ReadU32(o + 8) & 0x80, 0x80u);
  EXPECT_EQ(ReadU32(o + 36) & 0x08, 0x08u);
  EXPECT_EQ(ReadU32(o + 456), 0x02000000u);
  EXPECT_EQ(ReadU32(o + 1160) >> 24, 0u);
  EXPECT_EQ(CallNames(), (Names{"Heap::Alloc", "SpatialObject::SpatialObject", "ScheduledUnit::ScheduledUnit",
                                "EngineObject::SyncHandleFlags", "EngineObject::SyncHandleState"}));
  EXPECT_EQ(call_log()[2].r3, o + 512);
  fail = true;
  EXPECT_EQ(Run(0x82322F98), 0u);
}

TEST_F(UnitResourceTest, AUnitObjectRefreshesItselfThenItsUnit) {
  Fake(0x82346E18, "SpatialObject::PrepareDraw");
  Fake(0x82408B38, "ScheduledUnit::Refresh");
  const uint32_t o = Allocate(1168, 16);
  Run(0x82322348, o, 5u, 6u);
  EXPECT_EQ(CallNames(), (Names{"SpatialObject::PrepareDraw", "ScheduledUnit::Refresh"}));
  EXPECT_EQ(call_log()[0].r3, o);
  EXPECT_EQ(call_log()[0].r4, 5u);
  EXPECT_EQ(call_log()[0].r5, 6u);
  EXPECT_EQ(call_log()[1].r3, o + 512);
}

TEST_F(UnitResourceTest, RemovingADependencyClosesTheGap) {
  Fake(0x8240D780, "LoadedData::ReleaseKey");
  const uint32_t vtable = Allocate(8);
  WriteU32(vtable + 4, 0x82730000);
  Fake(0x82730000, "destroy record", [](kit::PPCContext& c, uint8_t*) { c.r3.u64 = 77; });
  std::vector<uint32_t> records;
  for (const uint32_t key : {10u, 20u, 30u}) {
    const uint32_t r = Allocate(28);
    WriteU32(r, vtable);
    WriteU32(r + 16, key);
    records.push_back(r);
  }
  const uint32_t data = Allocate(12);
  WriteWords(data, {records[0], records[1], records[2]});
  const uint32_t table = Allocate(16);
  WriteWords(table, {4, 4, 3, data});
  const uint32_t resource = Allocate(72);
  WriteU32(resource + 60, table);
  EXPECT_EQ(Run(0x823252B8, resource, 20u), 0u) << "no loaded data: nothing";
  WriteU32(resource + 64, 0x40F00000);
  EXPECT_EQ(Run(0x823252B8, resource, 99u), 0u);
  EXPECT_EQ(ReadU32(table + 8), 3u);
  EXPECT_EQ(Run(0x823252B8, resource, 20u), 77u);
  EXPECT_EQ(ReadU32(table + 8), 2u);
  EXPECT_EQ(ReadU32(data + 4), records[2]);
  EXPECT_EQ(CallNames(), (Names{"LoadedData::ReleaseKey", "destroy record"}));
  EXPECT_EQ(call_log()[0].r4, 20u);
  EXPECT_EQ(call_log()[1].r3, records[1]);
  EXPECT_EQ(call_log()[1].r4, 1u);
}

TEST_F(UnitResourceTest, PooledResourcesAreBuiltAsResources) {
  Fake(0x82307D08, "ChunkPool::Init");
  const uint32_t element = Allocate(72, 16);
  Fake(0x82358910, "ChunkPool72::AllocElement", [&](kit::PPCContext& c, uint8_t*) { c.r3.u64 = element; });
  Fake(0x82400DA0, "DataBlockObject::DataBlockObject");
  WriteU32(element + 60, 0xDDDDDDDD);
  EXPECT_EQ(Run(0x82327148, 0u), element);
  EXPECT_EQ(ReadU32(element), 0x8200ED28u);
  EXPECT_EQ(ReadU32(element + 60), 0u);
  EXPECT_EQ(ReadU32(0x8263F868) & 1, 1u);
  EXPECT_NE(ReadU32(0x8263F864), 0u);
}

TEST_F(UnitResourceTest, CallbacksRunTheirForm) {
  std::vector<std::string> calls;
  Fake(0x82730010, "form a", [&](kit::PPCContext& c, uint8_t*) {
    calls.push_back("a " + std::to_string(c.r3.u32) + " " + std::to_string(c.r4.u32));
  });
  Fake(0x82730020, "form b", [&](kit::PPCContext& c, uint8_t*) {
    calls.push_back("b " + std::to_string(c.r3.u32) + " " + std::to_string(c.r4.u32));
  });
  const uint32_t record = Allocate(64);
  EXPECT_EQ(Run(0x823232D8, record), 1u);
  Run(0x82323300, record, 5u, 6u);
  WriteU32(record + 56, 0x82730020);
  WriteU32(record + 60, 100);
  WriteU32(record + 40, 7);
  EXPECT_EQ(Run(0x823232D8, record), 0u);
  Run(0x82323300, record, 5u, 6u);
  WriteU32(record + 24, 0x82730010);
  WriteU32(record + 28, 1000);
  Run(0x82323300, record, 5u, 6u);
  EXPECT_EQ(calls, (Names{"b 105 7", "a 1005 6"}));
}

TEST_F(UnitResourceTest, TheSourceVectorIsCopiedUnderAReference) {
  const uint32_t source = Allocate(192, 16), vtable = Allocate(16);
  WriteU32(source, vtable);
  WriteU32(source + 4, 1);
  WriteFloats(source + 176, {1, 2, 3, 4});
  const uint32_t holder = Allocate(72), out = Allocate(16, 16);
  WriteU32(holder + 64, source);
  Run(0x82323530, out, holder);
  EXPECT_EQ(ReadF32(out + 12), 4.0f);
  EXPECT_EQ(ReadU32(source + 4), 1u);
  const uint32_t object = Allocate(16), object_vtable = Allocate(128);
  WriteU32(object, object_vtable);
  WriteU32(object_vtable + 76, 0x82730030);
  WriteU32(object_vtable + 52, 0x82730034);
  Fake(0x82730030, "slot 19");
  Fake(0x82730034, "slot 13");
  Run(0x82324CF8, object);
  EXPECT_EQ(CallNames(), (Names{"slot 19", "slot 13"}));
  EXPECT_EQ(call_log()[0].r4, 0u);
}

}  // namespace
}  // namespace veskara::guest
