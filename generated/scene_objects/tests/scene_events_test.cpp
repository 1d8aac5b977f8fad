// Deactivation, the subtree markers, removal and script bindings of scene objects.

#include "scene_test_support.h"

namespace veskara::guest::testing {
namespace {

class SceneEventsTest : public SceneTest {
 protected:
  SceneEventsTest() {
    Fake(0x823781C0, "ScriptCallSlotFunction", [this](kit::PPCContext& c, uint8_t*) {
      events.push_back("event " + std::to_string(c.r4.u32) + " " + Name(c.r5.u32));
    });
    Fake(0x82377FB8, "ScriptClearSlotFunctions");
    Fake(0x82335DC8, "Heap::Free");
  }
  // A binding with every slot set.
  uint32_t Binding() {
    const uint32_t b = Allocate(40);
    for (uint32_t i = 0; i < 9; ++i) WriteU32(b + 4 * i, 1);
    return b;
  }
};

TEST_F(SceneEventsTest, DeactivationReachesTheChildrenFirst) {
  const uint32_t p = Make("p"), a = Make("a"), b = Make("b");
  Append(p, a);
  Append(p, b);
  for (const uint32_t o : {p, a, b}) WriteU32(o + 84, Binding());
  Run(0x82337100, p);
  EXPECT_EQ(events, (std::vector<std::string>{"event 7 a", "event 7 b", "event 7 p"}));
  for (const uint32_t o : {p, a, b}) EXPECT_EQ(State(o) & 0x4, 0x4u);
}

TEST_F(SceneEventsTest, MarkersStopAtTheOtherMark) {
  const uint32_t p = Make("p"), a = Make("a"), a1 = Make("a1"), b = Make("b");
  Append(p, a);
  Append(p, b);
  Append(a, a1);
  WriteU32(a + 36, State(a) | 0x2);
  Run(0x82337360, p);
  EXPECT_EQ(State(p) & 0x4, 0x4u);
  EXPECT_EQ(State(b) & 0x4, 0x4u);
  EXPECT_EQ(State(a) & 0x4, 0u);
  EXPECT_EQ(State(a1) & 0x4, 0u);
  Run(0x82337268, p);
  EXPECT_EQ(State(p) & 0x2, 0u) << "a deactivated subtree is left unmarked";
}

TEST_F(SceneEventsTest, RemovalOutsideTheTreeHappensAtOnceAndInsideIsQueued) {
  for (const bool linked : {false, true}) {
    events.clear();
    ClearCallLog();
    const uint32_t p = Make("p"), o = Make("o");
    Append(p, o);
    WriteU32(o + 4, 2);
    FakeReturning(0x82329EB8, "Scene::FindPendingLink", linked ? 1 : 0);
    Fake(0x8232CE18, "Scene::QueueDeactivate");
    Run(0x82339610, o);
    if (linked) {
      EXPECT_EQ(CallNames(), (std::vector<std::string>{"Scene::FindPendingLink", "Scene::QueueDeactivate"}));
      EXPECT_EQ(call_log()[1].r3, 0x8263F940u);
      EXPECT_EQ(ReadU32(o + 64), p);
    } else {
      EXPECT_EQ(ReadU32(o + 64), 0u);
      EXPECT_EQ(State(o) & 0x4, 0x4u);
    }
    EXPECT_EQ(Count(o), linked ? 2u : 1u) << "temporary references are given back";
  }
}

TEST_F(SceneEventsTest, ASecondBindingReplacesTheFirst) {
  const uint32_t o = Make("o");
  const uint32_t first = Binding(), second = Binding();
  uint32_t next = first;
  Fake(0x8233F5D8, "ScriptManager::CreateBinding", [&](kit::PPCContext& c, uint8_t*) { c.r3.u64 = next; });
  Run(0x82337828, o, 0x51000000u);
  next = second;
  events.clear();
  ClearCallLog();
  Run(0x82337828, o, 0x51000000u);
  EXPECT_EQ(ReadU32(o + 84), second);
  EXPECT_EQ(events, std::vector<std::string>{"event 1 o"});
  EXPECT_EQ(CallCount("Heap::Free"), 1u);
  EXPECT_EQ(call_log()[0].r4, 0x51000000u);
  EXPECT_EQ(call_log()[0].r5, o);
  Run(0x82337828, o, 0u);
  EXPECT_EQ(ReadU32(o + 84), 0u);
}

TEST_F(SceneEventsTest, PlacementNotificationVisitsEveryChild) {
  const uint32_t p = Make("p"), a = Make("a"), b = Make("b");
  Append(p, a);
  Append(p, b);
  const uint32_t binding = Allocate(40);  // slot 3 not set
  WriteU32(a + 84, binding);
  Run(0x82336B20, p);
  EXPECT_EQ(events, (std::vector<std::string>{"placement a", "placement b"}));
}

}  // namespace
}  // namespace veskara::guest::testing
