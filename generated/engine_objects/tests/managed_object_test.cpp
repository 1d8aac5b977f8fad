#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_objects/engine_object.h"
#include "engine_objects/managed_object.h"
#include "managers/handle_table.h"
#include "strings/tests/engine_test.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;
constexpr uint32_t kSlotFake = 0x82110000;
uint32_t SlotFake(uint32_t slot) { return kSlotFake + 4 * slot; }

// Managed objects with a vtable whose operations log their calls; HandleTable::Free is faked.
class ManagedObjectTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    InstallModelHeap();
    vtable = FakeVtable(kSlotFake);
    Fake(SlotFake(2), "Release", [](kit::PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u64; });
    Fake(SlotFake(28), "SourceChanged");
    Fake(SlotFake(11), "Asked", [this](kit::PPCContext& c, uint8_t* b) {
      asked_by = kit::LoadU32(b, c.r3.u32 + 28u);
    });
    Fake(0x82326778, "HandleTable::Free");
  }
  uint32_t NewObject(uint32_t count = 0) {
    const uint32_t object = Allocate(48u, 16);
    Run(0x82339378, object);
    WriteU32(object, vtable);
    WriteU32(object + 4, count);
    return object;
  }
  uint32_t Count(uint32_t object) const { return ReadU32(object + 4); }

  uint32_t vtable = 0;
  uint32_t asked_by = 0;
};

TEST_F(ManagedObjectTest, SetSourceReferencesTheNewSourceBeforeReleasingTheOld) {
  const uint32_t object = NewObject();
  const uint32_t first = NewObject(0);
  Run(0x823373E0, object, first);
  EXPECT_EQ(Count(first), 1u);
  EXPECT_EQ(CallNames(), (Names{"SourceChanged"}));
  const uint32_t second = NewObject(0);
  ClearCallLog();
  Run(0x823373E0, object, second);
  EXPECT_EQ(ReadU32(object + 28), second);
  EXPECT_EQ(CallNames(), (Names{"Release", "SourceChanged"}));
  EXPECT_EQ(call_log()[0].r3, first);
  EXPECT_EQ(static_cast<int32_t>(call_log()[0].r4), 0);
  ClearCallLog();
  Run(0x823373E0, object, second);  // the same source: count unchanged
  EXPECT_EQ(Count(second), 1u);
  EXPECT_EQ(CallNames(), (Names{"SourceChanged"}));
}

TEST_F(ManagedObjectTest, SetHandleCountsTheNewHandleAndFreesTheOld) {
  const uint32_t object = NewObject();
  const uint32_t first = NewObject();
  Run(0x82336348, object, first);
  EXPECT_EQ(Count(first), 1u);
  EXPECT_EQ(ReadU32(first + 20), object);
  EXPECT_EQ(CallCount("HandleTable::Free"), 0u);
  const uint32_t second = NewObject();
  Run(0x82336348, object, second);
  EXPECT_EQ(CallNames(), (Names{"HandleTable::Free"}));
  EXPECT_EQ(call_log()[0].r3, 0x8263F7B0u);
  EXPECT_EQ(call_log()[0].r4, first);
  EXPECT_EQ(ReadU32(first + 20), object);  // left as it was
  EXPECT_EQ(ReadU32(object + 32), second);
  Run(0x82336348, object, 0u);
  EXPECT_EQ(ReadU32(object + 32), 0u);
  EXPECT_EQ(Run(0x823363C8, object, first), object);
  EXPECT_EQ(Count(first), 1u);
  EXPECT_EQ(ReadU32(object + 32), first);
}

TEST_F(ManagedObjectTest, TheLastUseGivesTheHandleBack) {
  const uint32_t info = Allocate(40);
  Fake(SlotFake(4), "HandleClass", [info](kit::PPCContext& c, uint8_t*) { c.r3.u64 = info; });
  Fake(0x823D2838, "DrawObjectList::Remove");
  const uint32_t list_owner = Allocate(16);
  WriteU32(0x8265E300u, list_owner);
  struct Case { uint32_t uses; uint32_t class_id; Names calls; bool handle_kept; };
  const Case cases[] = {
      {2, 0xAF000008, {}, true},
      {1, 0x12345678, {"HandleClass", "HandleTable::Free"}, false},
      {1, 0xAF000008, {"HandleClass", "DrawObjectList::Remove", "HandleTable::Free"}, false},
  };
  for (const Case& c : cases) {
    const uint32_t object = NewObject();
    const uint32_t handle = NewObject(1);
    Run(0x82336348, object, handle);
    WriteU32(object + 40, c.uses);
    WriteU32(info + 12, c.class_id);
    ClearCallLog();
    Run(0x823363D8, object);
    EXPECT_EQ(CallNames(), c.calls);
    EXPECT_EQ(ReadU32(object + 32) != 0, c.handle_kept);
    EXPECT_EQ(ReadU32(handle + 20) != 0, c.handle_kept);
    if (CallCount("DrawObjectList::Remove")) {
      EXPECT_EQ(call_log()[1].r3, list_owner);
      EXPECT_EQ(call_log()[1].r4, object);
    }
  }
  const uint32_t bare = NewObject();
  WriteU32(bare + 40, 1);
  ClearCallLog();
  Run(0x823363D8, bare);
  EXPECT_TRUE(CallNames().empty());
}

TEST_F(ManagedObjectTest, DestructionReleasesItsReferencesButNotTheSource) {
  const uint32_t object = NewObject();
  const uint32_t handle = NewObject();
  const uint32_t attachment = NewObject(1);
  const uint32_t second = NewObject(2);
  const uint32_t source = NewObject(1);
  Run(0x82336348, object, handle);
  WriteU32(object + 36, attachment);
  WriteU32(object + 44, second);
  WriteU32(object + 28, source);
  Run(0x823361F0, object, 1u, CString("owned"), 1u);
  const uint32_t name = ReadU32(object + 12);
  ClearCallLog();
  EXPECT_EQ(Run(0x82339400, object), object);
  EXPECT_EQ(CallNames(), (Names{"HandleTable::Free", "Release", "Heap::Free"}));
  EXPECT_EQ(call_log()[1].r3, attachment);
  EXPECT_EQ(call_log()[2].r3, name);
  EXPECT_EQ(ReadU32(handle + 20), 0u);
  EXPECT_EQ(Count(second), 1u);
  EXPECT_EQ(Count(source), 1u);
  EXPECT_EQ(ReadU32(object + 36), 0u);
  EXPECT_EQ(ReadU32(object + 44), 0u);
  EXPECT_EQ(BlockSize(name), 0u);
  EXPECT_EQ(ReadU32(object), 0x820323A4u);
}

TEST_F(ManagedObjectTest, DestroyingABareObjectTouchesOnlyTheVtableAndABorrowedNameStays) {
  const uint32_t object = NewObject();
  const std::string before = ReadBytes(object + 4, 44);
  Run(0x82339400, object);
  EXPECT_TRUE(CallNames().empty());
  EXPECT_EQ(ReadBytes(object + 4, 44), before);
}

TEST_F(ManagedObjectTest, NotifySourceLendsTheObjectToTheSourceForOneCall) {
  const uint32_t object = NewObject();
  const uint32_t source = NewObject(1);
  WriteU32(object + 28, source);
  Run(0x82336AC8, object);
  EXPECT_EQ(asked_by, object);
  EXPECT_EQ(ReadU32(source + 28), 0u);
  ClearCallLog();
  Run(0x82336AC8, NewObject());
  EXPECT_TRUE(CallNames().empty());
}

TEST_F(ManagedObjectTest, AttachmentIsACountedSlot) {
  const uint32_t object = NewObject();
  const uint32_t attachment = NewObject();
  Run(0x82339518, object, attachment);
  EXPECT_EQ(Count(attachment), 1u);
  Run(0x82339518, object, attachment);
  EXPECT_EQ(Count(attachment), 1u);  // reassigning the held object never destroys it
  EXPECT_EQ(CallCount("Release"), 0u);
  Run(0x82339518, object, 0u);
  EXPECT_EQ(ReadU32(object + 36), 0u);
  EXPECT_EQ(CallNames(), (Names{"Release"}));
}

TEST_F(ManagedObjectTest, ClassFunctionsBuildOnTheHeapOrInTheirPool) {
  const uint32_t made = static_cast<uint32_t>(Run(0x8233A4A8, 123u));
  ASSERT_NE(made, 0u);
  EXPECT_EQ(ReadU32(made), 0x8200FBA0u);
  EXPECT_EQ(BlockSize(made), 48u);
  std::vector<uint32_t> free_elements;
  Fake(0x82307D08, "ChunkPool::Init");
  Fake(0x823555B0, "ChunkPool48::Alloc", [this, &free_elements](kit::PPCContext& c, uint8_t*) {
    if (free_elements.empty()) {
      c.r3.u64 = Allocate(48);
    } else {
      c.r3.u64 = free_elements.back();
      free_elements.pop_back();
    }
  });
  Fake(0x82368280, "ChunkPool48::Free", [&free_elements](kit::PPCContext& c, uint8_t*) {
    free_elements.push_back(c.r4.u32);
  });
  ClearCallLog();
  const uint32_t a = static_cast<uint32_t>(Run(0x8233AA90, 0u));
  const uint32_t pool = ReadU32(0x8263FDD8u);
  EXPECT_EQ(ReadU32(0x8263FDDCu) & 1, 1u);
  EXPECT_EQ(CallNames(), (Names{"Heap::Alloc", "ChunkPool::Init", "ChunkPool48::Alloc"}));
  EXPECT_EQ(BlockSize(pool), 28u);
  EXPECT_EQ(call_log()[1].r3, pool);
  EXPECT_EQ(call_log()[1].r4, 8u);
  EXPECT_EQ(call_log()[2].r3, pool + 8);
  EXPECT_EQ(ReadU32(a + 8), 0xF000DB89u);
  WriteU32(a, vtable);
  Fake(SlotFake(1), "Destroy");
  EXPECT_EQ(Run(0x8233AA90, a), 0u);
  EXPECT_EQ(call_log().back().name, "ChunkPool48::Free");
  EXPECT_EQ(call_log().back().r3, pool + 8);
  const uint32_t b = static_cast<uint32_t>(Run(0x8233AA90, 0u));
  EXPECT_EQ(b, a);  // the element came back from the pool
  EXPECT_EQ(CallCount("ChunkPool::Init"), 1u);
  EXPECT_EQ(CallCount("Destroy"), 1u);
  fail_allocations_ = true;
  EXPECT_EQ(Run(0x8233A4A8, 0u), 0u);
}

TEST_F(ManagedObjectTest, APoolWhoseCreationFailedIsNotMarkedAndIsTriedAgain) {
  Fake(0x82307D08, "ChunkPool::Init");
  FakeReturning(0x823555B0, "ChunkPool48::Alloc", 0x40008000);
  fail_allocations_ = true;
  EXPECT_EQ(Run(0x8233AA90, 0u), 0u);
  EXPECT_EQ(ReadU32(0x8263FDDCu) & 1, 0u) << "no pool, so not created";
  EXPECT_EQ(ReadU32(0x8263FDD8u), 0u);
  EXPECT_EQ(CallCount("ChunkPool::Init"), 0u);
  EXPECT_EQ(CallCount("ChunkPool48::Alloc"), 0u);
  fail_allocations_ = false;
  EXPECT_NE(Run(0x8233AA90, 0u), 0u);
  EXPECT_EQ(ReadU32(0x8263FDDCu) & 1, 1u);
  EXPECT_NE(ReadU32(0x8263FDD8u), 0u);
  EXPECT_EQ(CallCount("ChunkPool::Init"), 1u);
}

TEST_F(ManagedObjectTest, IdentityOperationsReadTheImage) {
  WriteU32(0x82559AC0u, 0x4242);
  EXPECT_EQ(Run(0x823393D0), 0x8200F9FCu);
  EXPECT_EQ(Run(0x823393E0), 0x82550AC0u);
  EXPECT_EQ(Run(0x823393F0), 0x4242u);
  WriteU32(0x82559AC0u, 0x4343);
  EXPECT_EQ(Run(0x823393F0), 0x4343u);
}

}  // namespace
}  // namespace veskara::guest
