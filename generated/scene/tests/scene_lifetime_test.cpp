// The scene record's construction, initialisation, shutdown and destruction, and its item
// stores: the 224-byte item, the block array, the item pool and the retired lists.
#include <cstring>
#include <string>
#include <vector>

#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;

class SceneLifetimeTest : public kit::testing::GuestTest {
 protected:
  SceneLifetimeTest() {
    Fake(0x82335C38, "Heap::Alloc", [this](kit::PPCContext& c, uint8_t*) {
      sizes.push_back(c.r3.u32);
      c.r3.u64 = fail_allocations ? 0 : Allocate(c.r3.u32 + 16);
    });
    Fake(0x82335C88, "Heap::Realloc", [this](kit::PPCContext& c, uint8_t* b) {
      const uint32_t fresh = Allocate(c.r4.u32 + 16);
      if (c.r3.u32 != 0) std::memmove(b + fresh, b + c.r3.u32, c.r4.u32);
      c.r3.u64 = fresh;
    });
    Fake(0x82335DC8, "Heap::Free", [this](kit::PPCContext& c, uint8_t*) { freed.push_back(c.r3.u32); });
    scene = Allocate(832, 16);
  }
  // A counted object whose release slot (2) logs "release <name>".
  uint32_t Counted(const std::string& name, uint32_t count = 1) {
    const uint32_t vtable = Allocate(64);
    const uint32_t fn = 0x82720000 + 0x100 * static_cast<uint32_t>(objects.size());
    WriteU32(vtable + 8, fn);
    WriteU32(vtable + 12, fn + 4);
    Fake(fn, "release " + name);
    Fake(fn + 4, "dispose " + name);
    const uint32_t o = Allocate(32);
    WriteU32(o, vtable);
    WriteU32(o + 4, count);
    objects.push_back(o);
    return o;
  }
  uint32_t scene = 0;
  bool fail_allocations = false;
  std::vector<uint32_t> sizes, freed, objects;
};

TEST_F(SceneLifetimeTest, ConstructionLaysOutEmptyQueuesAndStores) {
  Fake(0x823274C0, "Manager::Manager");
  Fake(0x823361F0, "EngineObject::SetName");
  Fake(0x8240F3B0, "SceneHandleTable::SceneHandleTable");
  WriteF32(0x82000734, 0.25f);
  WriteWords(0x82012350, {1, 2, 3, 4});
  for (uint32_t offset = 0; offset < 832; offset += 4) WriteU32(scene + offset, 0xDDDDDDDD);
  EXPECT_EQ(Run(0x8232C000, scene), scene);
  EXPECT_EQ(ReadU32(scene), 0x8200F6F0u);
  EXPECT_EQ(ReadU32(scene + 28), 0u);
  EXPECT_EQ(ReadU32(scene + 540), 0u);
  for (const auto& [offset, vtable] : {std::pair{544u, 0x8200F4F4u}, {564u, 0x8200F4F4u}, {584u, 0x8200F4F8u}}) {
    EXPECT_EQ(ReadU32(scene + offset), vtable);
    for (uint32_t word = 4; word < 20; word += 4) EXPECT_EQ(ReadU32(scene + offset + word), 0u) << offset + word;
  }
  const std::vector<uint32_t> stores = {0, 16, 0, 0, 128, /*blocks*/ 32, 0, 4, 0, 0, 0, /*lists*/ 0, 4, 0, 0,
                                        0, 4, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0};
  for (uint32_t i = 0; i < stores.size(); ++i) EXPECT_EQ(ReadU32(scene + 720 + 4 * i), stores[i]) << 720 + 4 * i;
  for (const uint32_t offset : {640u, 704u}) {
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ReadF32(scene + offset + 4 * i), 0.25f);
  }
  for (const uint32_t offset : {672u, 688u}) EXPECT_EQ(ReadU32(scene + offset + 8), 3u);
  EXPECT_EQ(ReadU32(scene + 624) >> 24, 0u);
  EXPECT_EQ(ReadU32(scene + 628) | ReadU32(scene + 656) | ReadU32(scene + 660), 0u);
  EXPECT_EQ(CallNames(),
            (Names{"Manager::Manager", "SceneHandleTable::SceneHandleTable", "EngineObject::SetName"}));
  EXPECT_EQ(call_log()[0].r4, 0u) << "a manager of the early ordering";
  EXPECT_EQ(call_log()[1].r3, scene + 604);
  EXPECT_EQ(call_log()[2].r4, 0xFFFFFFFFu);
  EXPECT_EQ(call_log()[2].r5, 0x8200F6E4u);
}

TEST_F(SceneLifetimeTest, InitialisationMakesTheRootAndFilesTheThreeFactories) {
  Fake(0x82346608, "SpatialObject::SpatialObject");
  Fake(0x82339378, "ManagedObject::ManagedObject");
  Fake(0x8240F498, "SceneHandleTable::Initialise");
  std::vector<std::string> named;
  Fake(0x82327BB8, "Manager::Add");
  for (const uint32_t vtable : {0x8200F500u, 0x8200F398u, 0x8200F3E0u, 0x8200F428u}) {
    WriteU32(vtable + 36, 0x82730000);
  }
  Fake(0x82730000, "set name", [&](kit::PPCContext& c, uint8_t*) {
    named.push_back(std::to_string(ReadU32(c.r3.u32)) + ":" + std::to_string(c.r4.u32) + ":" +
                    std::to_string(c.r5.u32) + ":" + std::to_string(c.r6.u32));
  });
  EXPECT_EQ(Run(0x8232B230, scene), 1u);
  const uint32_t root = ReadU32(scene + 540);
  ASSERT_NE(root, 0u);
  EXPECT_EQ(ReadU32(root), 0x8200F500u);
  EXPECT_EQ(ReadU32(root + 108), 0x8201052Cu);
  EXPECT_EQ(ReadU32(root + 4), 1u) << "the scene's reference";
  EXPECT_EQ(sizes, (std::vector<uint32_t>{512, 48, 48, 48}));
  auto line = [](uint32_t vtable, uint32_t id, uint32_t name) {
    return std::to_string(vtable) + ":" + std::to_string(id) + ":" + std::to_string(name) + ":0";
  };
  EXPECT_EQ(named, (Names{line(0x8200F500, 0xFFFFFFFF, 0x8200F6A4), line(0x8200F398, 0xAE00000B, 0x8200F6D8),
                          line(0x8200F3E0, 0xAE000011, 0x8200F6C4), line(0x8200F428, 0xAE000020, 0x8200F6AC)}));
  EXPECT_EQ(CallCount("Manager::Add"), 3);
  EXPECT_EQ(call_log().back().r3, scene);
  EXPECT_EQ(CallCount("SceneHandleTable::Initialise"), 1);
}

TEST_F(SceneLifetimeTest, ShutdownDropsTheRootAndEmptiesQueuesAndStores) {
  Fake(0x8232B758, "SceneLinkQueue::Clear");
  Fake(0x8232B910, "SceneRemovalQueue::Clear");
  Fake(0x8232B168, "SceneItemBlocks::Clear");
  Fake(0x8232B5D0, "Scene::ClearRecordLists");
  const uint32_t root = Counted("root");
  WriteU32(ReadU32(root) + 28, 0x82730010);
  Fake(0x82730010, "deactivate");
  WriteU32(scene + 540, root);
  Run(0x8232C308, scene);
  EXPECT_EQ(CallNames(), (Names{"deactivate", "release root", "SceneLinkQueue::Clear", "SceneRemovalQueue::Clear",
                                "SceneItemBlocks::Clear", "Scene::ClearRecordLists"}));
  EXPECT_EQ(ReadU32(scene + 540), 0u);
  EXPECT_EQ(call_log()[2].r3, scene + 544);
  EXPECT_EQ(call_log()[2].r4, 1u);
  EXPECT_EQ(call_log()[3].r3, scene + 584);
  EXPECT_EQ(call_log()[4].r3, scene + 740);
  Run(0x8232C308, scene);  // again, with no root
  EXPECT_EQ(CallCount("deactivate"), 1);
}

TEST_F(SceneLifetimeTest, DestructionTakesTheMembersDownInReverse) {
  for (const auto& [address, name] : std::vector<std::pair<uint32_t, std::string>>{
           {0x8232B420, "SceneItemBlocks::Destroy"}, {0x823C8970, "OwnedPairTable::Destroy"},
           {0x8240F3C0, "SceneHandleTable::~SceneHandleTable"}, {0x8232B868, "SceneRemovalQueue::~SceneRemovalQueue"},
           {0x8232B6F0, "SceneLinkQueue::~SceneLinkQueue"}, {0x823275A8, "Manager::~Manager"}}) {
    Fake(address, name);
  }
  WriteU32(scene + 776, 0x40F00001);
  WriteU32(scene + 792, 0x40F00002);
  WriteU32(scene + 808, 0x40F00003);
  WriteU32(scene + 824, 0x40F00004);
  WriteU32(scene + 540, Counted("root"));
  EXPECT_EQ(Run(0x8232C570, scene, 1u), scene);
  EXPECT_EQ(freed, (std::vector<uint32_t>{0x40F00004, 0x40F00003, 0x40F00002, 0x40F00001, scene}));
  EXPECT_EQ(CallNames(),
            (Names{"Heap::Free", "Heap::Free", "Heap::Free", "Heap::Free", "SceneItemBlocks::Destroy",
                   "OwnedPairTable::Destroy", "SceneHandleTable::~SceneHandleTable",
                   "SceneRemovalQueue::~SceneRemovalQueue", "SceneLinkQueue::~SceneLinkQueue",
                   "SceneLinkQueue::~SceneLinkQueue", "release root", "Manager::~Manager", "Heap::Free"}));
  EXPECT_EQ(call_log()[4].r3, scene + 740);
  EXPECT_EQ(call_log()[5].r3, scene + 720);
  EXPECT_EQ(call_log()[8].r3, scene + 564);
  EXPECT_EQ(call_log()[9].r3, scene + 544);
  EXPECT_EQ(ReadU32(scene), 0x8200F6F0u);
}

// --- Items -----------------------------------------------------------------------------------

class SceneItemTest : public SceneLifetimeTest {
 protected:
  SceneItemTest() {
    Spy(0x8232A5E0, "SceneItem::SceneItem");
    Spy(0x8232A6F0, "SceneItem::~SceneItem");
    WriteU32(scene + 740, 32);
    WriteU32(scene + 748, 4);
    for (const uint32_t list : {764u, 780u, 796u, 812u}) WriteU32(scene + list + 4, 4);
  }
  std::vector<uint32_t> Args(const std::string& name) const {
    std::vector<uint32_t> out;
    for (const auto& call : call_log()) {
      if (call.name == name) out.push_back(static_cast<uint32_t>(call.r3));
    }
    return out;
  }
};

TEST_F(SceneItemTest, ANewItemHasTheIdentityAndNoReferences) {
  WriteF32(0x82001ED0, 2.0f);
  WriteF32(0x82000734, 0.5f);
  WriteU32(0x82059B64, 77);
  WriteU32(0x820013BC, 88);
  const uint32_t item = Allocate(224);
  for (uint32_t offset = 0; offset < 224; offset += 4) WriteU32(item + offset, 0xEEEEEEEE);
  Run(0x8232A5E0, item);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ReadF32(item + 4 * i), i % 5 == 0 ? 1.0f : 0.0f) << i;
  EXPECT_EQ(ReadU32(item + 120), 1u);
  EXPECT_EQ(ReadF32(item + 128), 2.0f);
  EXPECT_EQ(ReadU32(item + 132), 77u);
  EXPECT_EQ(ReadF32(item + 136), 0.5f);
  EXPECT_EQ(ReadU32(item + 140), 88u);
  EXPECT_EQ(ReadF32(item + 156), 2.0f);
  for (const uint32_t ref : {160u, 168u, 192u, 196u, 200u}) EXPECT_EQ(ReadU32(item + ref), 0u);
  EXPECT_EQ(ReadU32(item + 112), 0u);
  EXPECT_EQ(ReadF32(item + 208), 0.5f);
  EXPECT_EQ(ReadU32(item + 80), 0xEEEEEEEEu) << "not written";
  EXPECT_EQ(ReadU32(item + 116) & 0xFFFF, 0xEEEEu) << "+118 not written";
}

TEST_F(SceneItemTest, DestroyingAnItemReleasesItsFiveReferences) {
  const uint32_t item = Allocate(224);
  Run(0x8232A5E0, item);
  WriteU32(item + 160, Counted("a"));
  WriteU32(item + 196, Counted("b", 2));
  WriteU32(item + 200, Counted("c"));
  Run(0x8232A6F0, item);
  EXPECT_EQ(CallNames(), (Names{"SceneItem::SceneItem", "SceneItem::~SceneItem", "release a", "release c"}));
  for (const uint32_t ref : {160u, 168u, 192u, 196u, 200u}) EXPECT_EQ(ReadU32(item + ref), 0u);
  EXPECT_EQ(ReadU32(item + 112) >> 24, 0xFFu);
}

TEST_F(SceneItemTest, BlocksOf32AreKeptAcrossResets) {
  std::vector<uint32_t> first;
  for (int i = 0; i < 33; ++i) first.push_back(static_cast<uint32_t>(Run(0x8232B3D8, scene)));
  EXPECT_EQ(sizes, (std::vector<uint32_t>{32 * 224, 32 * 224}));
  EXPECT_EQ(ReadU32(scene + 752), 2u);
  EXPECT_EQ(ReadU32(scene + 760), 33u);
  EXPECT_EQ(first[1], first[0] + 224);
  EXPECT_EQ(first[32], ReadU32(ReadU32(scene + 756) + 4));
  Run(0x8232B3E0, scene);
  EXPECT_EQ(ReadU32(scene + 760), 0u);
  for (int i = 0; i < 33; ++i) EXPECT_EQ(Run(0x8232B3D8, scene), first[static_cast<size_t>(i)]);
  EXPECT_EQ(sizes.size(), 2u) << "no further block";
}

TEST_F(SceneItemTest, ClearingDestroysEveryItemInOrder) {
  std::vector<uint32_t> items;
  for (int i = 0; i < 40; ++i) items.push_back(static_cast<uint32_t>(Run(0x8232B0A0, scene + 740)));
  Run(0x8232B168, scene + 740);
  EXPECT_EQ(Args("SceneItem::~SceneItem"), items);
  EXPECT_EQ(ReadU32(scene + 760), 0u);
  Run(0x8232B420, scene + 740);
  EXPECT_EQ(freed.size(), 3u) << "two blocks and the block table";
  EXPECT_EQ(ReadU32(scene + 752), 0u);
}

TEST_F(SceneItemTest, AFailedBlockCountsNoItem) {
  fail_allocations = true;
  EXPECT_EQ(Run(0x8232B0A0, scene + 740), 0u);
  EXPECT_EQ(ReadU32(scene + 760), 0u);
  EXPECT_EQ(ReadU32(scene + 752), 0u);
  fail_allocations = false;
  EXPECT_NE(Run(0x8232B0A0, scene + 740), 0u);
  EXPECT_EQ(ReadU32(scene + 760), 1u);
}

TEST_F(SceneItemTest, PoolItemsComeConstructedOrNotAtAll) {
  const uint32_t element = Allocate(224);
  Fake(0x823749E8, "ChunkPool224::Alloc", [&](kit::PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r3.u32, scene + 720);
    c.r3.u64 = fail_allocations ? 0 : element;
  });
  EXPECT_EQ(Run(0x8232B398, scene), element);
  EXPECT_EQ(Args("SceneItem::SceneItem"), (std::vector<uint32_t>{element}));
  fail_allocations = true;
  EXPECT_EQ(Run(0x8232B398, scene), 0u);
  EXPECT_EQ(CallCount("SceneItem::SceneItem"), 1);
}

TEST_F(SceneItemTest, RetiredEntriesWaitForTheirParity) {
  Fake(0x82375F88, "ChunkPool224::Free");
  Fake(0x820A7DE8, "PtrArray::Grow", [this](kit::PPCContext& c, uint8_t* b) {
    const uint32_t data = Allocate(4 * c.r4.u32 + 16);
    if (const uint32_t old = ReadU32(c.r3.u32 + 12)) std::memmove(b + data, b + old, 4 * ReadU32(c.r3.u32 + 8));
    WriteU32(c.r3.u32 + 12, data);
    WriteU32(c.r3.u32, c.r4.u32);
  });
  const uint32_t item0 = Allocate(224), item1 = Allocate(224);
  const uint32_t object = Counted("object");
  WriteU32(0x82558D70, 0);
  Run(0x82329FA8, scene, item0);
  Run(0x8232A028, scene, object);
  Run(0x8232A028, scene, 0u);
  WriteU32(0x82558D70, 1);
  Run(0x82329FA8, scene, item1);
  EXPECT_EQ(ReadU32(scene + 772), 1u);
  EXPECT_EQ(ReadU32(scene + 788), 1u);
  EXPECT_EQ(ReadU32(scene + 804), 2u);
  WriteU32(0x825BDB74, 0);
  Run(0x8232B478, scene);
  EXPECT_EQ(Args("SceneItem::~SceneItem"), (std::vector<uint32_t>{item0}));
  EXPECT_EQ(Args("ChunkPool224::Free"), (std::vector<uint32_t>{scene + 720}));
  EXPECT_EQ(CallCount("dispose object"), 1) << "the null entry is skipped";
  for (const uint32_t list : {764u, 796u}) {
    EXPECT_EQ(ReadU32(scene + list), 0u);
    EXPECT_EQ(ReadU32(scene + list + 4), 4u);
    EXPECT_EQ(ReadU32(scene + list + 8), 0u);
    EXPECT_EQ(ReadU32(scene + list + 12), 0u);
  }
  EXPECT_EQ(ReadU32(scene + 788), 1u) << "the other parity waits";
  Run(0x8232B5D0, scene);
  EXPECT_EQ(Args("SceneItem::~SceneItem"), (std::vector<uint32_t>{item0, item1}));
  EXPECT_EQ(ReadU32(scene + 780 + 12), 0u);
  EXPECT_EQ(ReadU32(scene + 780 + 4), 4u);
}

}  // namespace
}  // namespace veskara::guest
