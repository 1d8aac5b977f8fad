// The matrix-list classes and their manager.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/testing/guest_test.h"
#include "object_model/tests/counted_objects.h"
#include "object_model/tests/fake_heap.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;

class MatrixListClassesTest : public testing::WithCountedObjects<testing::HeapTest> {
 protected:
  void SetUp() override {
    HeapTest::SetUp();
    Fake(0x82346608, "SpatialObject::SpatialObject");
    Fake(0x82346948, "SpatialObject::~SpatialObject");
    Fake(0x823364F0, "EngineObject::SyncHandleState");
  }
};

TEST_F(MatrixListClassesTest, ConstructorsSetTheirTablesKindAndFlags) {
  struct Case {
    uint32_t constructor, vtable, second, kind, flags;
  };
  const Case cases[] = {
      {0x8237CB58, 0x820136D0, 0x82013820, 0, 0},
      {0x8237CCF0, 0x82013778, 0x82013820, 0, 0},
      {0x8237CD80, 0x82013838, 0x82013820, 0, 1},
      {0x8237CE18, 0x820138F8, 0x820138E0, 256, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.constructor);
    const uint32_t object = Allocate(672);
    for (uint32_t w = 512; w < 672; w += 4) WriteU32(object + w, 0xEEEEEEEE);
    WriteU32(object + 36, 0x1);
    Run(c.constructor, object);
    EXPECT_EQ(ReadU32(object), c.vtable);
    EXPECT_EQ(ReadU32(object + 108), c.second);
    EXPECT_EQ(ReadU32(object + 576) >> 16, c.kind);
    EXPECT_EQ(ReadU32(object + 576) >> 8 & 0xFF, c.flags);
    EXPECT_EQ(ReadU32(object + 516), 0x8201522Cu);
    EXPECT_EQ(ReadU32(object + 592), 0x820136B4u);
    EXPECT_EQ(ReadU32(object + 600), 4u);
    EXPECT_EQ(ReadU32(object + 36), 0x201u);
    EXPECT_EQ(ReadU32(object + 512), 0u);
    EXPECT_EQ(ReadU32(object + 544), 0u);
    if (c.kind == 256) {
      EXPECT_EQ(ReadU32(object + 624), 0x8201522Cu);
      EXPECT_EQ(ReadU32(object + 648), 8u);
    }
  }
}

TEST_F(MatrixListClassesTest, CopyFromDescriptionMakesTheListsLocal) {
  const uint32_t object = Allocate(672);
  Run(0x8237CE18, object);
  Fake(0x8231D3A8, "RefPtrVector::Resize");
  const uint32_t description = Allocate(56 + 3 * 64 + 2 * 12);
  for (uint32_t w = 0; w < 32; w += 4) WriteU32(description + w, 0xA0 + w);
  WriteU32(description + 32, 56 - 32);       // entries right after the description
  WriteU32(description + 36, 56 + 192 - 36);  // then the pairs
  WriteU32(description + 44, 3);
  WriteU32(description + 48, 2);
  WriteU16(description + 52, 256);
  WriteU8(description + 54, 0x3);
  for (uint32_t i = 0; i < 3 * 64 + 2 * 12; i += 4) WriteU32(description + 56 + i, 0x1000 + i);
  WriteU8(object + 512, 1);
  Run(0x8237CAC0, object, description);
  EXPECT_EQ(ReadBytes(object + 512, 1), std::string(1, '\0'));
  EXPECT_EQ(ReadU32(object + 528), 3u);
  EXPECT_EQ(ReadBytes(ReadU32(object + 532), 192), ReadBytes(description + 56, 192));
  EXPECT_EQ(ReadU32(object + 636), 2u);
  EXPECT_EQ(ReadBytes(ReadU32(object + 640), 24), ReadBytes(description + 56 + 192, 24));
  EXPECT_EQ(ReadBytes(object + 544, 32), ReadBytes(description, 32));
  EXPECT_EQ(ReadU32(object + 576), (256u << 16) | (0x3u << 8));
  EXPECT_EQ(CallCount("RefPtrVector::Resize"), 1u);
  // Three entries into a list that held ten keep the block.
  WriteU32(object + 520, 10);
  WriteU32(object + 528, 10);
  const uint32_t data = ReadU32(object + 532);
  Run(0x8237C8C0, object, description);
  EXPECT_EQ(ReadU32(object + 520), 10u);
  EXPECT_EQ(ReadU32(object + 528), 3u);
  EXPECT_EQ(ReadU32(object + 532), data);
  Run(0x8237C8C0, object, 0u);  // nothing to copy
  EXPECT_EQ(ReadU32(object + 528), 3u);
}

TEST_F(MatrixListClassesTest, CreateForSourceChoosesTheClassByKindAndFlags) {
  struct Case {
    uint32_t kind, flags, record;
  };
  const Case cases[] = {{256, 0x01, 0x8255BC78}, {0, 0x03, 0x8255BC50}, {0, 0x02, 0x8255BC28}, {7, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.kind << " " << c.flags);
    ClearCallLog();
    const uint32_t made = Counted("released", 0);
    uint32_t record = 0;
    Fake(0x82336EB0, "ClassInfo::CreateInstance", [&](kit::PPCContext& x, uint8_t*) {
      record = x.r4.u32;
      x.r3.u64 = made;
    });
    Fake(0x8232EAC0, "RefPtr::Assign", [](kit::PPCContext& x, uint8_t* b) {
      const uint32_t old = kit::LoadU32(b, x.r3.u32);
      kit::StoreU32(b, x.r3.u32, x.r4.u32);
      if (x.r4.u32) kit::AtomicFetchAdd32(b, x.r4.u32 + 4, 1);
      if (old) kit::AtomicFetchAdd32(b, old + 4, -1);
    });
    Fake(0x823373E0, "ManagedObject::SetSource");
    const uint32_t vtable = ReadU32(made);
    WriteU32(vtable + 4 * 6, 0x82610000);
    WriteU32(vtable + 4 * 9, 0x82610010);
    FakeReturning(0x82610000, "ready", 1);
    Fake(0x82610010, "initialise");
    Fake(0x8237BD58, "MatrixListManager::Add");
    const uint32_t source = Allocate(64);
    const uint32_t block = Allocate(128);
    WriteU32(source + 32, block);
    WriteU16(block + 100, static_cast<uint16_t>(c.kind));
    WriteU8(block + 102, static_cast<uint8_t>(c.flags));
    const uint32_t out = Allocate(4);
    WriteU32(out, 0x12345678);
    EXPECT_EQ(Run(0x8237BE68, out, source, 5u, 6u, 7u), out);
    EXPECT_EQ(record, c.record);
    EXPECT_EQ(ReadU32(out), c.record ? made : 0u);
    if (c.record) {
      EXPECT_EQ(ReadU32(made + 4), 1u);  // the caller's slot holds the only reference
      EXPECT_EQ(call_log()[call_log().size() - 2].name, "ready");
      EXPECT_EQ(call_log().back().r3, 0x82644F70u);
    }
  }
}

TEST_F(MatrixListClassesTest, ObjectThatIsNotReadyIsReleasedAtOnce) {
  const uint32_t made = Counted("released", 0);
  FakeReturning(0x82336EB0, "ClassInfo::CreateInstance", made);
  Fake(0x823373E0, "ManagedObject::SetSource");
  const uint32_t vtable = ReadU32(made);
  WriteU32(vtable + 4 * 6, 0x82610000);
  WriteU32(vtable + 4 * 9, 0x82610010);
  FakeReturning(0x82610000, "ready", 0x100);  // only the low byte counts: not ready
  Fake(0x82610010, "initialise");
  const uint32_t source = Allocate(64);
  WriteU32(source, vtable);
  const uint32_t out = Allocate(4);
  Run(0x8237C040, out, source, 5u, 6u, 7u);  // MatrixListA::Create
  EXPECT_EQ(ReadU32(out), 0u);
  EXPECT_EQ(CallCount("released"), 1u);
  FakeReturning(0x82336EB0, "ClassInfo::CreateInstance", 0);
  WriteU32(out, 9);
  Run(0x8237C2A0, out, source, 5u, 6u, 7u);  // nothing made: the slot gets 0
  EXPECT_EQ(ReadU32(out), 0u);
}

TEST_F(MatrixListClassesTest, DestroyThroughTheSecondBaseIsTheSameDestroy) {
  Fake(0x8237C758, "RefPtrVector::~RefPtrVector");
  const uint32_t object = Allocate(672);
  Run(0x8237CB58, object);
  const uint32_t data = NewBlock(64);
  WriteU32(object + 532, data);
  ClearCallLog();
  Run(0x8237CC68, object + 108, 1u);
  EXPECT_EQ(CallNames(), (Names{"RefPtrVector::~RefPtrVector", "Heap::Free", "SpatialObject::~SpatialObject",
                                "Heap::Free"}));
  EXPECT_EQ(freed, (std::vector<uint32_t>{data, object}));
  EXPECT_EQ(ReadU32(object + 532), 0u);
  EXPECT_EQ(call_log()[0].r3, object + 592);
}

TEST_F(MatrixListClassesTest, PoolCreatorMakesItsPoolOnceAndTakesObjectsBack) {
  Fake(0x82307D08, "ChunkPool::Init", [](kit::PPCContext& c, uint8_t* b) {
    kit::StoreU32(b, c.r3.u32 + 8 + 4, 4);
    kit::StoreU32(b, c.r3.u32 + 8 + 16, c.r4.u32);
  });
  const uint32_t object = static_cast<uint32_t>(Run(0x8237D3D0, 0u));
  ASSERT_NE(object, 0u);
  EXPECT_EQ(ReadU32(object), 0x820136D0u);
  EXPECT_EQ(ReadU32(0x8264501C) & 1, 1u);
  const uint32_t pool = ReadU32(0x82645018);
  EXPECT_EQ(alloc_sizes, (std::vector<uint32_t>{28, 8 * 626}));
  const uint32_t vtable = Allocate(16);
  WriteVtable(vtable, {0, 0x82610020});
  Fake(0x82610020, "slot 1");
  WriteU32(object, vtable);
  EXPECT_EQ(Run(0x8237D3D0, object), 0u);
  EXPECT_EQ(call_log().back().r4, 0u);
  EXPECT_EQ(ReadU32(ReadU32(pool + 8 + 12)), 8u);  // the block went back
  EXPECT_EQ(ReadU32(0x82645018), pool);
}

TEST_F(MatrixListClassesTest, ClassRecords) {
  const uint32_t rows[][6] = {
      {0x8237CC38, 0x820134C8, 0x8237CC48, 0x8255BC00, 0x8237CC58, 0x82644F60},
      {0x8237CD40, 0x820134D8, 0x8237CD50, 0x8255BC28, 0x8237CD60, 0x82644F64},
      {0x8237CDD8, 0x820134E8, 0x8237CDE8, 0x8255BC50, 0x8237CDF8, 0x82644F68},
      {0x8237CED0, 0x820134F8, 0x8237CEE0, 0x8255BC78, 0x8237CEF0, 0x82644F6C},
      {0x8237AD00, 0x82013478, 0x8237AD10, 0x8255BB38, 0x8237AD20, 0x82644F4C},
      {0x8237ADC0, 0x82013488, 0x8237ADD0, 0x8255BB60, 0x8237ADE0, 0x82644F50},
      {0x8237AD30, 0x82013498, 0x8237AD40, 0x8255BB88, 0x8237AD50, 0x82644F54},
      {0x8237AD60, 0x820134A8, 0x8237AD70, 0x8255BBB0, 0x8237AD80, 0x82644F58},
      {0x8237AD90, 0x820134B8, 0x8237ADA0, 0x8255BBD8, 0x8237ADB0, 0x82644F5C},
  };
  const uint32_t class_words[] = {0x8237CC70, 0x8237CD70, 0x8237CE08, 0x8237CF08, 0x8237AF78,
                                  0x8237AF88, 0x8237AF98, 0x8237AFA8, 0x8237AFB8};
  for (uint32_t i = 0; i < 9; ++i) {
    const auto& r = rows[i];
    WriteU32(r[3], 0x51000000 + i);
    WriteU32(r[5], 0x52000000 + i);
    EXPECT_EQ(Run(r[0]), r[1]) << std::hex << r[0];
    EXPECT_EQ(Run(r[2]), r[3]) << std::hex << r[2];
    EXPECT_EQ(Run(r[4]), 0x52000000u + i) << std::hex << r[4];
    EXPECT_EQ(Run(class_words[i]), 0x51000000u + i) << std::hex << class_words[i];
  }
}

TEST_F(MatrixListClassesTest, ManagerCallbacksOwnTheirReference) {
  Fake(0x823275F0, "Manager::PrependMember");
  Fake(0x823276E0, "Manager::RemoveMember");
  const uint32_t manager = Allocate(136);
  const uint32_t object = Counted("released", 1);
  const uint32_t slot = Allocate(4);
  WriteU32(slot, object);
  Run(0x8237BD58, manager, slot);
  EXPECT_EQ(CallNames(), Names{"Manager::PrependMember"});
  EXPECT_EQ(ReadU32(object + 4), 1u);
  std::vector<uint32_t> given;
  Fake(0x82610100, "callback", [&](kit::PPCContext& c, uint8_t* b) { given.push_back(kit::LoadU32(b, c.r3.u32)); });
  WriteU32(manager + 128, 0x82610100);
  WriteU32(manager + 132, 0x82610100);
  Run(0x8237BD58, manager, slot);
  EXPECT_EQ(ReadU32(object + 4), 2u);
  ClearCallLog();
  Run(0x8237BDE0, manager, object);
  EXPECT_EQ(CallNames(), (Names{"callback", "Manager::RemoveMember"}));
  EXPECT_EQ(ReadU32(object + 4), 3u);
  EXPECT_EQ(given, (std::vector<uint32_t>{object, object}));
}

TEST_F(MatrixListClassesTest, InitialiseMakesTheThreeKeyedKinds) {
  Fake(0x82339378, "ManagedObject::ManagedObject");
  std::vector<uint32_t> added;
  Fake(0x82327BB8, "Manager::Add", [&](kit::PPCContext& c, uint8_t*) { added.push_back(c.r4.u32); });
  std::vector<std::pair<uint32_t, uint32_t>> names;
  for (const uint32_t vtable : {0x82013570u, 0x820135B8u, 0x82013600u}) WriteU32(vtable + 4 * 9, 0x82610200);
  Fake(0x82610200, "set name", [&](kit::PPCContext& c, uint8_t*) { names.emplace_back(c.r4.u32, c.r5.u32); });
  const uint32_t manager = Allocate(136);
  EXPECT_EQ(Run(0x8237B028, manager), 1u);
  ASSERT_EQ(added.size(), 3u);
  EXPECT_EQ(ReadU32(added[0]), 0x82013570u);
  EXPECT_EQ(ReadU32(added[2]), 0x82013600u);
  EXPECT_EQ(names, (std::vector<std::pair<uint32_t, uint32_t>>{
                       {0xAE000017, 0x820136A8}, {0xAE000018, 0x8201369C}, {0xAE000019, 0x8201368C}}));
  EXPECT_EQ(alloc_sizes, (std::vector<uint32_t>{48, 48, 48}));
}

}  // namespace
}  // namespace veskara::guest
