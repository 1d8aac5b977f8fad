#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "object_model/tests/counted_objects.h"
#include "object_model/tests/fake_heap.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;

class ScriptedObjectsTest : public testing::WithCountedObjects<testing::HeapTest> {
 protected:
  void SetUp() override {
    HeapTest::SetUp();
    Fake(0x8233A540, "SceneObject::SceneObject");
    Fake(0x82336FF8, "SceneObject::~SceneObject");
    Fake(0x82337100, "SceneObject::Deactivate");
    Fake(0x821033F0, "ScriptLink::~ScriptLink");
    Fake(0x82103388, "ScriptLink::Teardown");
    Fake(0x820B6CA8, "RefLinkList::Clear");
    Fake(0x822992F0, "WorldQueryList::Unregister");
    Fake(0x82349A70, "String::Release");
    Fake(0x82309C50, "String::Assign");
  }
};

TEST_F(ScriptedObjectsTest, ScriptedSceneObjectConstructorSetsTheLinkFields) {
  const uint32_t object = Allocate(188);
  for (uint32_t w = 108; w < 188; w += 4) WriteU32(object + w, 0xEEEEEEEE);
  Run(0x82091620, object);
  EXPECT_EQ(CallNames(), Names{"SceneObject::SceneObject"});
  EXPECT_EQ(ReadU32(object), 0x820324A8u);
  EXPECT_EQ(ReadU32(object + 108), 0x82032534u);
  EXPECT_EQ(ReadU32(object + 120), 0x8205719Cu);
  EXPECT_EQ(ReadU32(object + 128), object);
  EXPECT_EQ(ReadU32(object + 132), 24u);
  EXPECT_EQ(ReadU32(object + 140), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(object + 144), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(object + 172), 16u);
  for (uint32_t off : {124u, 136u, 152u, 156u, 160u, 164u, 168u, 176u, 180u, 184u}) {
    EXPECT_EQ(ReadU32(object + off), 0u) << off;
  }
  EXPECT_EQ(ReadU32(object + 116), 0xEEEEEEEEu);  // the interface byte is not set
}

TEST_F(ScriptedObjectsTest, VariantDestructorRestoresEachLevelInTurn) {
  const uint32_t object = Allocate(188);
  std::vector<uint32_t> tables_at_link;
  Fake(0x821033F0, "ScriptLink::~ScriptLink", [&](kit::PPCContext& c, uint8_t* b) {
    EXPECT_EQ(c.r3.u32, object + 120);
    tables_at_link = {kit::LoadU32(b, object), kit::LoadU32(b, object + 108), kit::LoadU32(b, object + 120)};
  });
  WriteU8(object + 116, 1);
  Run(0x82091808, object, 0u);  // deleting form without freeing
  EXPECT_EQ(tables_at_link, (std::vector<uint32_t>{0x82032638, 0x820326C4, 0x820326F4}));
  EXPECT_EQ(CallNames(), (Names{"ScriptLink::~ScriptLink", "SceneObject::~SceneObject"}));
  EXPECT_EQ(ReadU32(object), 0x820323F0u);
  EXPECT_EQ(ReadU32(object + 108), 0x820323C0u);
  EXPECT_EQ(ReadBytes(object + 116, 1), std::string(1, '\0'));
  EXPECT_TRUE(freed.empty());
  Run(0x82091898, object + 120, 1u);  // the link's entry frees the whole object
  EXPECT_EQ(freed, std::vector<uint32_t>{object});
}

TEST_F(ScriptedObjectsTest, BaseAndInterfaceDeletingDestructorsFreeOnlyWithBitZero) {
  const uint32_t object = Allocate(188);
  Run(0x82091800, object + 108, 0u);
  EXPECT_EQ(ReadU32(object), 0x820323F0u);
  EXPECT_EQ(ReadU32(object + 108), 0x82032478u);
  EXPECT_TRUE(freed.empty());
  Run(0x82091748, object, 1u);
  EXPECT_EQ(freed, std::vector<uint32_t>{object});
  const uint32_t interface = Allocate(16);
  WriteU8(interface + 8, 7);
  Run(0x820916E8, interface, 1u);
  EXPECT_EQ(ReadU32(interface), 0x820323C0u);
  EXPECT_EQ(ReadBytes(interface + 8, 1), std::string(1, '\0'));
  EXPECT_EQ(freed.back(), interface);
}

TEST_F(ScriptedObjectsTest, DeactivateTearsTheLinkDownFirstAndSlot3IsForwarded) {
  const uint32_t object = Allocate(188);
  Run(0x82091858, object);
  EXPECT_EQ(CallNames(), (Names{"ScriptLink::Teardown", "SceneObject::Deactivate"}));
  EXPECT_EQ(call_log()[0].r3, object + 120);
  const uint32_t vtable = Allocate(16);
  WriteVtable(vtable, {0, 0, 0, 0x82600100});
  Fake(0x82600100, "slot 3");
  WriteU32(object, vtable);
  ClearCallLog();
  Run(0x820918A0, object, 0x44u, 0x55u);
  ASSERT_EQ(CallNames(), Names{"slot 3"});
  EXPECT_EQ(call_log()[0].r4, 0x44u);
  EXPECT_EQ(call_log()[0].r5, 0x55u);
}

TEST_F(ScriptedObjectsTest, Create188TakesOneReferenceOrStoresZero) {
  const uint32_t slot = Allocate(4);
  EXPECT_EQ(Run(0x820981D8, slot), slot);
  const uint32_t object = ReadU32(slot);
  ASSERT_NE(object, 0u);
  EXPECT_EQ(alloc_sizes, std::vector<uint32_t>{188});
  EXPECT_EQ(ReadU32(object + 4), 1u);
  EXPECT_EQ(ReadU32(object), 0x82033178u);
  EXPECT_EQ(ReadU32(object + 108), 0x82033204u);
  EXPECT_EQ(ReadU32(object + 120), 0x8205719Cu);
  fail_allocations = true;
  WriteU32(slot, 0x12345678);
  Run(0x820981D8, slot);
  EXPECT_EQ(ReadU32(slot), 0u);
}

TEST_F(ScriptedObjectsTest, ScriptedObjectConstructorAndDestructor) {
  const uint32_t object = Allocate(340);
  Run(0x820903B0, object);
  EXPECT_EQ(ReadU32(object), 0x82032720u);
  EXPECT_EQ(ReadU32(object + 108), 0x820327B4u);
  EXPECT_EQ(ReadU32(object + 120), 0x820327E4u);
  for (uint32_t off : {196u, 200u, 204u, 208u, 216u, 220u, 224u, 312u, 316u}) {
    EXPECT_EQ(ReadU32(object + off), 0xFFFFFFFFu) << off;
  }
  EXPECT_EQ(ReadU32(object + 276), 0x8201522Cu);
  EXPECT_EQ(ReadU32(object + 308), 0x82032718u);
  EXPECT_EQ(ReadU32(object + 328), 16u);
  // Destruction releases the three references +272, +268, +264 in that order.
  WriteU32(object + 264, Counted("release 264", 1));
  WriteU32(object + 268, Counted("release 268", 1));
  WriteU32(object + 272, Counted("release 272", 2));  // someone else keeps this one
  const uint32_t keys = NewBlock(24);
  WriteU32(object + 292, keys);
  WriteU32(object + 320, 1);  // the entry list is registered
  ClearCallLog();
  Run(0x820904A0, object, 1u);
  EXPECT_EQ(CallNames(), (Names{"WorldQueryList::Unregister", "Heap::Free", "release 268", "release 264",
                                "RefLinkList::Clear", "ScriptLink::~ScriptLink", "SceneObject::~SceneObject",
                                "Heap::Free"}));
  EXPECT_EQ(freed, (std::vector<uint32_t>{keys, object}));
  for (uint32_t off : {264u, 268u, 272u, 292u}) EXPECT_EQ(ReadU32(object + off), 0u) << off;
}

TEST_F(ScriptedObjectsTest, ScreenResetAndAccessors) {
  const uint32_t slot = Allocate(4);
  Run(0x820902D8, slot);
  const uint32_t screen = ReadU32(slot);
  ASSERT_NE(screen, 0u);
  EXPECT_EQ(alloc_sizes, std::vector<uint32_t>{384});
  EXPECT_EQ(ReadU32(screen + 4), 1u);
  EXPECT_EQ(ReadU32(screen), 0x820328F0u);
  EXPECT_EQ(ReadU32(screen + 108), 0x82032984u);
  EXPECT_EQ(ReadU32(screen + 120), 0x820329B4u);
  EXPECT_EQ(Run(0x820902A8, screen), 0x820323A0u);  // no text yet: the shared empty text
  WriteU32(screen + 364, 0x40001234);
  EXPECT_EQ(Run(0x820902A8, screen), 0x40001234u);
  WriteU32(screen + 188, 5);
  WriteU32(screen + 192, 6);
  WriteU32(screen + 304, 7);
  EXPECT_EQ(Run(0x82090838, screen + 120), 1u);
  EXPECT_EQ(Run(0x820912A8, screen), 0xFFFFFFFFu);  // screen id
  EXPECT_EQ(Run(0x820912B8, screen), 1025u);        // mode
  EXPECT_EQ(Run(0x82090290, screen), 0xFFFFFFFFu);  // focus target
  EXPECT_EQ(Run(0x820902C8, screen), 0xFFFFFFFFu);
  for (uint32_t off : {188u, 192u, 304u}) EXPECT_EQ(ReadU32(screen + off), 0u) << off;
  struct Accessor {
    uint32_t set, get, offset;
  };
  for (const Accessor& a : {Accessor{0x820902C0, 0x820902C8, 352}, Accessor{0x82090288, 0x82090290, 356},
                            Accessor{0x82090298, 0x820912A8, 360}, Accessor{0x820902D0, 0x820912B8, 368}}) {
    Run(a.set, screen, 0xF3400000u + a.offset);
    EXPECT_EQ(ReadU32(screen + a.offset), 0xF3400000u + a.offset);
    EXPECT_EQ(Run(a.get, screen), 0xF3400000u + a.offset);
  }
  ClearCallLog();
  Run(0x820902A0, screen, 0x40002000u);
  ASSERT_EQ(CallNames(), Names{"String::Assign"});
  EXPECT_EQ(call_log()[0].r3, screen + 364);
  EXPECT_EQ(call_log()[0].r4, 0x40002000u);
  // The object reset leaves the screen's words alone.
  WriteU32(screen + 188, 5);
  Run(0x82090538, screen + 120);
  EXPECT_EQ(ReadU32(screen + 188), 0u);
  EXPECT_EQ(ReadU32(screen + 368), 0xF3400170u);
}

TEST_F(ScriptedObjectsTest, ScreenDeletingDestructorReleasesItsTextFirst) {
  const uint32_t screen = Allocate(384);
  Run(0x82090350, screen);
  ClearCallLog();
  Run(0x82090830, screen + 120, 1u);
  ASSERT_FALSE(call_log().empty());
  EXPECT_EQ(CallNames()[0], "String::Release");
  EXPECT_EQ(call_log()[0].r3, screen + 364);
  EXPECT_EQ(freed, std::vector<uint32_t>{screen});
}

TEST_F(ScriptedObjectsTest, ClassRecords) {
  struct Case {
    uint32_t routine, result;
  };
  const uint32_t words[] = {0x8256BF50, 0x826ABB2C, 0x825664B0, 0x826AB6CC, 0x8255303C, 0x8257E658, 0x82566558,
                            0x826AB6E8, 0x825675F0, 0x826AB838, 0x8256BFD8, 0x826ABB4C, 0x826ABB54, 0x826ABB50,
                            0x82566530, 0x826AB6D8, 0x826AB6E0, 0x826AB6DC, 0x825664F0, 0x826AB6D0};
  for (uint32_t w : words) WriteU32(w, w ^ 0x0F0F0F0F);
  const Case cases[] = {
      {0x82090490, 0x8202E8FC}, {0x82090520, 0x8202E8FC}, {0x82090500, 0x8256BF50},
      {0x820904F0, 0x8256BF50 ^ 0x0F0F0F0F}, {0x82090510, 0x826ABB2C ^ 0x0F0F0F0F},
      {0x82090780, 0x820317F4}, {0x82090820, 0x820317F4}, {0x82090800, 0x825664B0},
      {0x820907F0, 0x825664B0 ^ 0x0F0F0F0F}, {0x82090810, 0x826AB6CC ^ 0x0F0F0F0F},
      {0x820916D8, 0x820074B0}, {0x82091738, 0x820074C0}, {0x820917F8, 0x820074C0},
      {0x820917D8, 0x8255303C}, {0x820917C8, 0x8255303C ^ 0x0F0F0F0F}, {0x820917E8, 0x8257E658 ^ 0x0F0F0F0F},
      {0x820982A8, 0x82031754}, {0x820982E8, 0x82031754}, {0x820982C8, 0x82566558},
      {0x820982B8, 0x82566558 ^ 0x0F0F0F0F}, {0x820982D8, 0x826AB6E8 ^ 0x0F0F0F0F},
      {0x82091938, 0x82030954}, {0x82091978, 0x82030954}, {0x82091958, 0x825675F0},
      {0x82091948, 0x825675F0 ^ 0x0F0F0F0F}, {0x82091968, 0x826AB838 ^ 0x0F0F0F0F},
      {0x820914E0, 0x8202E8DC}, {0x82091560, 0x8256BFD8}, {0x82091550, 0x8256BFD8 ^ 0x0F0F0F0F},
      {0x82091570, 0x826ABB4C ^ 0x0F0F0F0F}, {0x82091580, 0x826ABB54 ^ 0x0F0F0F0F},
      {0x82091590, 0x826ABB50 ^ 0x0F0F0F0F}, {0x82094C68, 0x82031770}, {0x82094C88, 0x82566530},
      {0x82094C78, 0x82566530 ^ 0x0F0F0F0F}, {0x82094C98, 0x826AB6D8 ^ 0x0F0F0F0F},
      {0x82094CA8, 0x826AB6E0 ^ 0x0F0F0F0F}, {0x82094CB8, 0x826AB6DC ^ 0x0F0F0F0F},
      {0x82090048, 0x825664F0}, {0x82090038, 0x825664F0 ^ 0x0F0F0F0F}, {0x82090058, 0x826AB6D0 ^ 0x0F0F0F0F},
      {0x82090068, 0x82031804},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.routine, 0x40000000u), c.result) << std::hex << c.routine;
}

TEST_F(ScriptedObjectsTest, FieldAccessorsOfTheScriptedSceneObject) {
  const uint32_t object = Allocate(1024);
  WriteWords(object + 16, {0xF2100123});
  WriteU32(object + 168, 0x168);
  WriteU32(object + 1008, 0x1008);
  EXPECT_EQ(Run(0x82090F90, object), 0xF2100123u);
  EXPECT_EQ(Run(0x82090F70, object), 0u);
  WriteU32(object + 144, 0x80000000);
  EXPECT_EQ(Run(0x82090F70, object), 1u);
  EXPECT_EQ(Run(0x82090F88, object), 0x168u);
  Run(0x820912C8, object, 0x160u);
  EXPECT_EQ(Run(0x820912B0, object), 0x160u);
  Run(0x820912C0, object, 0x164u);
  EXPECT_EQ(ReadU32(object + 164), 0x164u);
  EXPECT_EQ(Run(0x82090CD8, object), 0x1008u);
}

}  // namespace
}  // namespace veskara::guest
