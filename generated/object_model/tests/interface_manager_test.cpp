// The interface manager's classes and current screen, the registry's teardown, the key list's
// resize, the child visitor, the phase dispatch and the small operations.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/testing/guest_test.h"
#include "object_model/tests/counted_objects.h"
#include "object_model/tests/fake_heap.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;

class InterfaceManagerTest : public testing::WithCountedObjects<testing::HeapTest> {
 protected:
  // A counted object of `size` bytes whose release slot is logged under the name.
  uint32_t Big(const std::string& name, uint32_t size, uint32_t count = 1) {
    const uint32_t small = Counted(name, count);
    const uint32_t object = Allocate(size);
    WriteWords(object, {ReadU32(small), count});
    return object;
  }
};

TEST_F(InterfaceManagerTest, SlotObjectsAndManagersAreBuiltAndTornDown) {
  Fake(0x82091620, "ScriptedSceneObject::ScriptedSceneObject");
  Fake(0x820909F8, "StateMachine::StateMachine");
  const uint32_t manager = Allocate(388);
  for (uint32_t w = 188; w < 388; w += 4) WriteU32(manager + w, 0xEEEEEEEE);
  EXPECT_EQ(Run(0x8208F8A0, manager), manager);
  EXPECT_EQ(ReadU32(manager), 0x820329E8u);
  EXPECT_EQ(ReadU32(manager + 108), 0x82032A78u);
  EXPECT_EQ(ReadU32(manager + 120), 0x82032AA8u);
  for (uint32_t w = 188; w < 212; w += 4) EXPECT_EQ(ReadU32(manager + w), 0u);
  EXPECT_EQ(ReadU32(manager + 212), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(manager + 216), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(manager + 228), 0u);
  EXPECT_EQ(ReadU32(manager + 232), 0u);
  EXPECT_EQ(ReadU32(manager + 236), 0x820329D8u);
  EXPECT_EQ(ReadU32(manager + 280), 0x8201522Cu);
  for (uint32_t w = 284; w < 308; w += 4) EXPECT_EQ(ReadU32(manager + w), 0u);
  for (uint32_t w = 332; w <= 356; w += 4) EXPECT_EQ(ReadU32(manager + w), 0u);
  for (uint32_t w : {376u, 380u, 384u}) EXPECT_EQ(ReadU32(manager + w), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(manager + 312), 0xEEEEEEEEu);  // the transition fields are not set

  // Create: a heap block with one reference, or an empty slot.
  const uint32_t slot = Allocate(4);
  EXPECT_EQ(Run(0x8208F828, slot), slot);
  EXPECT_EQ(alloc_sizes.back(), 388u);
  EXPECT_EQ(ReadU32(ReadU32(slot) + 4), 1u);
  fail_allocations = true;
  Run(0x8208F828, slot);
  EXPECT_EQ(ReadU32(slot), 0u);
}

TEST_F(InterfaceManagerTest, TheSlotObjectReleasesItsSlotsLastToFirst) {
  Fake(0x82091620, "ScriptedSceneObject::ScriptedSceneObject");
  Fake(0x820B6CA8, "RefLinkList::Clear");
  Fake(0x820918B0, "ScriptedSceneObjectVariant::~ScriptedSceneObjectVariant");
  const uint32_t object = Allocate(228);
  Run(0x8208F958, object);
  EXPECT_EQ(ReadU32(object), 0x82032808u);
  EXPECT_EQ(ReadU32(object + 120), 0x820328C8u);
  WriteU32(object + 188, Big("first", 64));
  WriteU32(object + 200, Big("middle", 64));
  WriteU32(object + 208, Big("last", 64));
  Run(0x8208FA70, object + 108, 1u);  // the deleting entry of the +108 base
  const Names names = CallNames();
  std::vector<std::string> released;
  for (const std::string& n : names) {
    if (n == "first" || n == "middle" || n == "last") released.push_back(n);
  }
  EXPECT_EQ(released, (std::vector<std::string>{"last", "middle", "first"}));
  EXPECT_EQ(ReadU32(object), 0x820324A8u);
  EXPECT_EQ(freed.back(), object);
  // The reset reached through the +120 base.
  WriteU32(object + 220, 5);
  EXPECT_EQ(Run(0x8208FA80, object + 120), 1u);
  EXPECT_EQ(ReadU32(object + 220), 0u);
  EXPECT_EQ(ReadU32(object + 224), 0x00010000u);
}

TEST_F(InterfaceManagerTest, KeyListsGrowWithNewEntriesAllOnes) {
  const uint32_t list = Allocate(28);
  WriteU32(list, 0x8201522C);
  Run(0x8208D820, list, 3u, 16u);
  EXPECT_EQ(alloc_sizes.back(), 16u * 12u);
  EXPECT_EQ(ReadU32(list + 4), 16u);
  EXPECT_EQ(ReadU32(list + 12), 3u);
  const uint32_t data = ReadU32(list + 16);
  EXPECT_EQ(ReadBytes(data + 24, 10), std::string(8, '\xFF') + std::string(2, '\0'));
  // Count 40 with step 0 at capacity 40 grows by 5; 10000 grows by 1024.
  WriteWords(list + 4, {40, 0, 40});
  Run(0x8208D820, list, 41u, 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(list + 4), 45u);
  WriteWords(list + 4, {10000, 0, 10000});
  Run(0x8208D820, list, 10001u, 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(list + 4), 11024u);
  Run(0x8208D820, list, 0u, 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(list + 4), 0u);
  EXPECT_EQ(ReadU32(list + 12), 0u);
  EXPECT_EQ(ReadU32(list + 16), 0u);
}

TEST_F(InterfaceManagerTest, TheManagersPoolHandsOutAndTakesBackBlocks) {
  const uint32_t pool = Allocate(20);
  WriteWords(pool, {0, 4, 0, 0, 2});
  const uint32_t a = static_cast<uint32_t>(Run(0x8208DA10, pool));
  EXPECT_EQ(sizes[a], 2u * 390u);
  const uint32_t b = static_cast<uint32_t>(Run(0x8208DA10, pool));
  EXPECT_EQ(b, a + 388);
  const uint32_t c = static_cast<uint32_t>(Run(0x8208DA10, pool));  // a second chunk
  EXPECT_EQ(ReadU32(pool + 8), 2u);
  Run(0x8208DB28, pool, c);
  EXPECT_EQ(ReadU32(pool + 8), 1u);  // wholly free and not the last: released
  Run(0x8208DB28, pool, a);
  Run(0x8208DB28, pool, b);
  EXPECT_EQ(ReadU32(pool + 8), 1u);  // the last chunk stays
}

TEST_F(InterfaceManagerTest, RegistryTeardownUnlinksEveryOverrideNode) {
  Fake(0x823275A8, "Manager::~Manager");
  const uint32_t registry = 0x826ABFD0;
  const uint32_t nodes[3] = {Allocate(32), Allocate(32), Allocate(32)};
  WriteU32(registry + 6424, nodes[0]);
  for (uint32_t i = 0; i < 3; ++i) WriteWords(nodes[i] + 16, {7, i < 2 ? nodes[i + 1] : 0, 9});
  Run(0x8208CEB8, registry);
  for (uint32_t n : nodes) EXPECT_EQ(ReadBytes(n + 16, 12), std::string(12, '\0'));
  EXPECT_EQ(ReadU32(registry + 6424), nodes[0]);
  EXPECT_EQ(ReadU32(registry + 6420), 0x820590F0u);
  EXPECT_EQ(ReadU32(registry), 0x82032568u);
  EXPECT_EQ(CallNames(), Names{"Manager::~Manager"});
  Run(0x8208CDF0, registry, 0u);
  EXPECT_TRUE(freed.empty());
  const uint32_t list = Allocate(8);
  Run(0x8208CE40, list, 1u);
  EXPECT_EQ(freed, std::vector<uint32_t>{list});
  struct Case {
    uint32_t address, value;
  };
  WriteU32(0x82566430, 0x11);
  WriteU32(0x826AB6C0, 0x22);
  WriteU32(0x826ABB20, 0x33);
  const Case cases[] = {{0x8208ED40, 0x82031784}, {0x8208ED20, 0x82566430}, {0x8208ED30, 0x11},
                        {0x8208ECF0, 0x22},       {0x8208ED70, 0x33},       {0x8208EDA0, 0x8202E91C},
                        {0x8208EBB8, 0x8202E660}, {0x8208EDB0, 0x82010B38}, {0x8208F9D8, 0x8202E90C},
                        {0x8208FCB8, 0x82031804}};
  for (const Case& c : cases) EXPECT_EQ(Run(c.address), c.value) << std::hex << c.address;
}

TEST_F(InterfaceManagerTest, TheCurrentScreenMovesTheCallersReferenceAndNotifiesChanges) {
  const uint32_t manager = Big("manager", 400, 2);
  Fake(0x82091418, "GetGameUiManager", [&](kit::PPCContext& x, uint8_t* b) {
    kit::StoreU32(b, x.r3.u32, manager);
    kit::AtomicFetchAdd32(b, manager + 4, 1);
  });
  EXPECT_EQ(Run(0x8208CF10), 0xFFFFFFFFu);  // no screen
  const uint32_t recorded = Big("recorded", 400);
  WriteU32(recorded + 360, 0xF3400002);
  Fake(0x82273480, "SceneObject::FindDescendantById", [&](kit::PPCContext& x, uint8_t*) {
    EXPECT_EQ(x.r4.u32, 0xF2100057u);
    x.r3.u64 = recorded;
  });
  WriteU32(0x826AD99C, 0xF2100057);
  uint8_t replay = 0;
  Fake(0x82298140, "RunScriptResourceFunction", [&](kit::PPCContext& x, uint8_t* b) {
    replay = kit::LoadU8(b, 0x82FBC6C6);
    EXPECT_EQ(x.r5.u32, 0xF3400009u);
  });
  WriteF32(0x8202EA68, 0.0f);
  WriteF32(0x82030E30, 2.0f);
  WriteWords(0x829B041C + 8, {1, 2, 3});
  WriteU32(0x829B01CC, 5);
  const uint32_t screen = Big("screen", 400);
  WriteU32(screen + 360, 0xF3400009);
  const uint32_t slot = Allocate(4);
  WriteU32(slot, screen);
  Run(0x8208CB18, manager, slot);
  EXPECT_EQ(ReadU32(manager + 228), screen);
  EXPECT_EQ(ReadU32(slot), 0u);
  EXPECT_EQ(ReadU32(screen + 4), 1u);  // the slot's reference moved into the manager
  EXPECT_EQ(ReadU32(recorded + 4), 1u);
  EXPECT_EQ(replay, 1);
  EXPECT_EQ(ReadU32(0x82FBC6C4) >> 8 & 0xFF, 0u);
  EXPECT_EQ(ReadBytes(0x829B041C + 8, 12), std::string(12, '\0'));
  EXPECT_EQ(ReadF32(0x829B0464 + 32), 2.0f);
  EXPECT_EQ(ReadU32(0x829B01CC), 0u);
  EXPECT_EQ(Run(0x8208CF10), 0xF3400009u);
  EXPECT_EQ(Run(0x8208C390), 0xF3400009u);

  // The same screen as the recorded location: installed without a notification.
  WriteU32(recorded + 360, 0xF3400009);
  kit::AtomicFetchAdd32(base, screen + 4, 1);
  WriteU32(slot, screen);
  Run(0x8208CB18, manager, slot);
  EXPECT_EQ(CallCount("RunScriptResourceFunction"), 1u);
  EXPECT_EQ(ReadU32(screen + 4), 1u);
  EXPECT_EQ(ReadU32(manager + 4), 2u);

  // The frame step stops while the interface shows.
  WriteF32(0x82642C3C, 0.25f);
  EXPECT_EQ(RunF(0x8208D040), 0.25);
  WriteU32(manager + 324, 0x00010000);  // visible
  EXPECT_EQ(RunF(0x8208D040), 0.0);
}

TEST_F(InterfaceManagerTest, VisitChildrenStopsAtTheFirstNegativeAnswer) {
  // A tree: root -> a (matching) -> a1 (matching); root -> b (not matching) -> b1 (matching).
  const uint32_t root = Allocate(128), a = Allocate(128), a1 = Allocate(128), b = Allocate(128), b1 = Allocate(128);
  const uint32_t yes = Allocate(16), no = Allocate(16);
  WriteTypeDescriptor(0x8200FA0C, 0);
  WriteTypeDescriptor(yes, 0x8200FA0C);
  WriteTypeDescriptor(no, 0);
  FakeGetType(0x82610100, yes);
  FakeGetType(0x82610110, no);
  const uint32_t vt_yes = Allocate(8), vt_no = Allocate(8);
  WriteVtable(vt_yes, {0x82610100});
  WriteVtable(vt_no, {0x82610110});
  for (uint32_t o : {a, a1, b1}) WriteU32(o, vt_yes);
  WriteU32(b, vt_no);
  WriteU32(root + 68, a);
  WriteU32(a + 80, b);
  WriteU32(a + 68, a1);
  WriteU32(b + 68, b1);
  std::vector<uint32_t> seen;
  uint32_t stop_at = 0;
  Fake(0x82610200, "visitor", [&](kit::PPCContext& x, uint8_t*) {
    seen.push_back(x.r3.u32);
    EXPECT_EQ(x.r4.u32, 77u);
    x.r3.u64 = x.r3.u32 == stop_at ? 0xFFFFFFFF : 0;
  });
  EXPECT_EQ(Run(0x8208F1B8, 0u, root, 0x82610200u, 77u, 0u), 0u);
  EXPECT_EQ(seen, (std::vector<uint32_t>{a}));
  seen.clear();
  EXPECT_EQ(Run(0x8208F1B8, 0u, root, 0x82610200u, 77u, 1u), 0u);
  EXPECT_EQ(seen, (std::vector<uint32_t>{a, a1, b1}));
  seen.clear();
  stop_at = a1;
  EXPECT_EQ(Run(0x8208F1B8, 0u, root, 0x82610200u, 77u, 1u), a1);
  EXPECT_EQ(seen, (std::vector<uint32_t>{a, a1}));
}

TEST_F(InterfaceManagerTest, PhasesDispatchAndSmallOperations) {
  const uint32_t handler = Allocate(16);
  const uint32_t vtable = Allocate(32);
  WriteVtable(vtable, {0, 0x82610300, 0x82610310, 0x82610320});
  WriteU32(handler, vtable);
  FakeReturning(0x82610300, "enter", 11);
  FakeReturning(0x82610310, "update", 12);
  FakeReturning(0x82610320, "exit", 13);
  struct Case {
    uint32_t phase;
    uint64_t result;
    const char* called;
    uint32_t argument;
  };
  const Case cases[] = {{1, 11, "enter", 1}, {2, 12, "update", 2}, {3, 13, "exit", 0}, {4, 0, nullptr, 0}};
  for (const Case& c : cases) {
    ClearCallLog();
    EXPECT_EQ(Run(0x8208EBC8, handler, c.phase), c.result);
    EXPECT_EQ(ReadU32(handler + 8), c.phase);
    if (c.called != nullptr) {
      ASSERT_EQ(CallNames(), Names{c.called});
      EXPECT_EQ(call_log()[0].r4, c.argument);
    } else {
      EXPECT_TRUE(call_log().empty());
    }
  }
  const uint32_t text = Allocate(4);
  EXPECT_EQ(Run(0x8208EF70, text), 0x820323A0u);
  WriteU32(text, 0x41000000);
  EXPECT_EQ(Run(0x8208EF70, text), 0x41000000u);

  const uint32_t object = Allocate(200);
  Run(0x8208F188, object, 0x12345u);
  EXPECT_EQ(Run(0x8208F190, object), 0x2345u);
  Run(0x8208F168, object, 0x1FFu);
  EXPECT_EQ(ReadU32(object + 140), 0xFFu);
  Run(0x8208F198, object, 7u);
  EXPECT_EQ(Run(0x8208F1A0, object), 7u);
  WriteU32(object + 132, 99);
  const uint32_t out = Allocate(4);
  Run(0x8208F1A8, out, object);
  EXPECT_EQ(ReadU32(out), 99u);

  // The machine runs until no switch is pending.
  const uint32_t machine = Allocate(24);
  int rounds = 0;
  Fake(0x82090840, "StateMachine::SwitchState");
  Fake(0x82090940, "StateMachine::RunState", [&](kit::PPCContext& x, uint8_t* b) {
    kit::StoreU32(b, x.r3.u32 + 8, ++rounds < 3 ? 2 : 0xFFFFFFFF);
  });
  Run(0x8208F710, machine);
  EXPECT_EQ(rounds, 3);
}

}  // namespace
}  // namespace veskara::guest
