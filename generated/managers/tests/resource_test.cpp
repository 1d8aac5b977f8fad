#include <string>
#include <vector>

#include "resource_manager/tests/resource_fixture.h"

namespace veskara::testing {
namespace {

constexpr uint32_t kCreate = 0x82324C80, kIsReady = 0x82325B60, kComputeState = 0x82325380;
constexpr uint32_t kAddKey = 0x82326348, kAddDependency = 0x82326BF0, kFindObjectRef = 0x82325410;
constexpr uint32_t kGetResource = 0x82325AA0, kDestroy = 0x82326968;
constexpr uint32_t kKeyState = 0x8240D8C0, kPrepareTables = 0x8240D198, kFindEntry = 0x8240D230;
constexpr uint32_t kResourceVtable = 0x8200ED28, kRecordVtable = 0x82017F18;

class ResourceObjectTest : public ResourceTest {
 protected:
  void SetUp() override {
    ResourceTest::SetUp();
    WriteVtable(kResourceVtable, {0, 0, kDestroy, 0, 0, 0, 0, 0, 0, kSetName});
    WriteVtable(kRecordVtable, {0, 0x82325600, 0, 0, 0, 0, 0, 0, 0, kSetName});
    Fake(0x82335F38, "Heap::SetBlockFlag");
    Fake(0x82335FA0, "Heap::SetBlockTag");
    Fake(kPrepareTables, "LoadedData::PrepareTables");
    Fake(0x8240D628, "LoadedData::RequestKey");
  }
  uint32_t NewResource(uint32_t key) {
    const uint32_t resource = static_cast<uint32_t>(Run(kCreate));
    WriteU32(resource + 16, key);
    WriteU32(resource + 12, CString("level.lvl"));
    return resource;
  }
  uint32_t Records(uint32_t resource) { return ReadU32(resource + 60) ? ReadU32(ReadU32(resource + 60) + 8) : 0; }
  uint32_t Record(uint32_t resource, uint32_t i) { return ReadU32(ReadU32(ReadU32(resource + 60) + 12) + 4 * i); }
};

TEST_F(ResourceObjectTest, ReadinessFollowsTheStateTheParentAndTheSelfRecord) {
  const uint32_t resource = NewResource(0x01000001);
  EXPECT_EQ(ReadU32(resource), kResourceVtable);
  WriteU8(resource + 56, 2);
  EXPECT_EQ(Run(kIsReady, resource) & 0xFF, 1u);
  // With loaded data whose parent is still loading it is not ready, whatever the records say.
  const uint32_t data = Allocate(64);
  const uint32_t parent = NewResource(0x01000002);
  WriteU8(parent + 56, 1);
  WriteU32(data + 40, parent);
  WriteU32(resource + 64, data);
  ASSERT_EQ(Run(kAddKey, resource, 0u) & 0xFF, 1u);
  EXPECT_EQ(Run(kIsReady, resource) & 0xFF, 0u);
  // Parent done: the self record decides, as the loaded data answers for key 0.
  WriteU8(parent + 56, 2);
  uint32_t answer = 3;
  Fake(kKeyState, "LoadedData::KeyState", [&](kit::PPCContext& c, uint8_t*) { c.r3.u64 = answer; });
  EXPECT_EQ(Run(kComputeState, resource, 0u), 1u);  // a wanted record is reported as requested
  answer = 2;
  EXPECT_EQ(Run(kIsReady, resource) & 0xFF, 1u);
  EXPECT_EQ(ReadU8(Record(resource, 0) + 24), 2);  // stored once the data says so
  EXPECT_EQ(Run(kComputeState, resource, 0x01800005u), 0u);  // no record for that key
}

TEST_F(ResourceObjectTest, DependencyKeysMustBeCategoryOneWithBit23) {
  const uint32_t resource = NewResource(0x01000001);
  EXPECT_EQ(Run(kAddKey, resource, 0x01000005u) & 0xFF, 0u);
  EXPECT_EQ(Records(resource), 0u);
  EXPECT_EQ(Run(kAddKey, resource, 0x01800005u) & 0xFF, 1u);
  EXPECT_EQ(Run(kAddKey, resource, 0x01800005u) & 0xFF, 1u);
  ASSERT_EQ(Records(resource), 1u);
  const uint32_t record = Record(resource, 0);
  EXPECT_EQ(ReadU32(record + 16), 0x01800005u);
  EXPECT_EQ(ReadU8(record + 24), 6);
  EXPECT_EQ(ReadU32(record + 12), 0x8200EEE8u);
  // Without room for the record nothing is added and the answer is no.
  fail_allocations_ = true;
  EXPECT_EQ(Run(kAddKey, resource, 0x01800006u) & 0xFF, 0u);
  EXPECT_EQ(Records(resource), 1u);
}

TEST_F(ResourceObjectTest, AddDependencyLoadsThePackagedFileThroughTheManager) {
  std::string data(4096, '\0');
  data.replace(2048, 4, "LVL!");
  WriteDataFile("FileList.000", data);
  WriteDataFile("FileList.bin", BuildIndex({{1000, 0x01000001, 0, "level.lvl", {{2048, 0}}, 1000}}, 0));
  Mount("FileList.bin");
  const uint32_t resource = NewResource(0x01000001);
  // Not waiting: the load is queued once; asking again while it loads gives no.
  EXPECT_EQ(Run(kAddDependency, resource, 1u, 0u) & 0xFF, 1u);
  EXPECT_EQ(ReadU8(resource + 56), 1);
  EXPECT_EQ(Run(kAddDependency, resource, 1u, 0u) & 0xFF, 0u);
  EXPECT_EQ(ReadU32(kManager + 156), 1u);
  Fake(kKeyState, "LoadedData::KeyState", [](kit::PPCContext& c, uint8_t*) { c.r3.u64 = 2; });
  // Waiting pumps the read through; the resource activates its data.
  EXPECT_EQ(Run(kAddDependency, resource, 0u, 0u) & 0xFF, 1u);
  EXPECT_EQ(ReadU8(resource + 56), 2);
  const uint32_t loaded = ReadU32(resource + 64);
  ASSERT_NE(loaded, 0u);
  EXPECT_EQ(ReadBytes(loaded, 4), "LVL!");
  EXPECT_EQ(ReadU32(loaded + 44), resource);
  EXPECT_EQ(CallCount("LoadedData::PrepareTables"), 1u);
  EXPECT_EQ(Run(kIsReady, resource) & 0xFF, 1u);
  // An id no package holds gives no.
  EXPECT_EQ(Run(kAddDependency, NewResource(0x01000077), 0u, 0u) & 0xFF, 0u);
}

TEST_F(ResourceObjectTest, FindObjectRefFallsBackToTheGlobalLookupOnlyForBit31) {
  const uint32_t resource = NewResource(0x01000001);
  const uint32_t data = Allocate(64);
  WriteU32(resource + 64, data);
  const uint32_t object = Allocate(32);
  const uint32_t entry = Allocate(28);
  WriteU32(entry + 8, object);
  Fake(kFindEntry, "LoadedData::FindEntry", [&](kit::PPCContext& c, uint8_t*) {
    c.r3.u64 = c.r4.u32 == 0x01800001 ? entry : 0;
  });
  Fake(0x82312300, "FindOrCreateById", [&](kit::PPCContext& c, uint8_t* b) {
    kit::StoreU32(b, c.r3.u32, object);
    kit::AtomicFetchAdd32(b, object + 4, 1);
  });
  const uint32_t slot = Allocate(4);
  Run(kFindObjectRef, slot, resource, 0x01800001u);
  EXPECT_EQ(ReadU32(slot), object);
  EXPECT_EQ(ReadU32(object + 4), 1u);
  Run(kFindObjectRef, slot, resource, 0x01800002u);
  EXPECT_EQ(ReadU32(slot), 0u);
  EXPECT_EQ(CallCount("FindOrCreateById"), 0u);
  WriteVtable(0x82534000, {0, 0, 0});
  WriteU32(object, 0x82534000);
  Run(kFindObjectRef, slot, resource, 0x81000002u);
  EXPECT_EQ(ReadU32(slot), object);
  EXPECT_EQ(ReadU32(object + 4), 2u);  // the caller's reference; the local one was dropped
}

TEST_F(ResourceObjectTest, GetResourceGivesTheCallerOneReference) {
  const uint32_t object = Allocate(32);
  Fake(0x82317A10, "ResourceManager::FindOrLoad", [&](kit::PPCContext& c, uint8_t* b) {
    EXPECT_EQ(c.r4.u32, kManager);
    kit::StoreU32(b, c.r3.u32, c.r5.u32 == 7 ? object : 0);
    if (c.r5.u32 == 7) kit::AtomicFetchAdd32(b, object + 4, 1);
  });
  WriteVtable(0x82534000, {0, 0, 0});
  WriteU32(object, 0x82534000);
  const uint32_t slot = Allocate(4);
  Run(kGetResource, slot, 7u);
  EXPECT_EQ(ReadU32(slot), object);
  EXPECT_EQ(ReadU32(object + 4), 1u);
  Run(kGetResource, slot, 8u);
  EXPECT_EQ(ReadU32(slot), 0u);
}

}  // namespace
}  // namespace veskara::testing
