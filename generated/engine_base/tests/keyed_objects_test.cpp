// The keyed-object manager's acquisition and its managed objects.

#include <string>
#include <vector>

#include "engine_base/keyed_objects.h"
#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

class KeyedObjectsTest : public kit::testing::GuestTest {
 protected:
  KeyedObjectsTest() {
    WriteU32(source + 32, 0x1234);
    WriteVtable(0x82740000, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x82740100});
    Fake(0x82740100, "Object::Apply");
    WriteU32(object, 0x82740000);
    WriteU32(object + 4, 5);
    WriteU32(object + 12, 0xC);
    WriteU32(object + 16, 0x10);
    Fake(0x823C2230, "KeyedObject::Prepare");
    Fake(0x823C36B0, "KeyedObject::AcquireByKey",
         [this](kit::PPCContext& c, uint8_t*) { WriteU32(c.r3.u32, found ? object : 0); });
  }
  const uint32_t source = Allocate(48), object = Allocate(48), out = Allocate(4);
  bool found = true;
};

TEST_F(KeyedObjectsTest, AcquireFillsDefaultParametersFromTheObject) {
  Run(0x8234B7D0, out, source, 0xFFFFFFFFu, 0u, 0u);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"KeyedObject::Prepare", "KeyedObject::AcquireByKey", "Object::Apply"}));
  EXPECT_EQ(call_log()[0].r3, 0x1234u);
  EXPECT_EQ(call_log()[2].r4, 0x10u);
  EXPECT_EQ(call_log()[2].r5, 0xCu);
  EXPECT_EQ(ReadU32(out), object);
  ClearCallLog();
  Run(0x8234B7D0, out, source, 5u, 0u, 6u);
  EXPECT_EQ(call_log()[2].r4, 5u);
  EXPECT_EQ(call_log()[2].r5, 6u);
}

TEST_F(KeyedObjectsTest, TheManagersCallbackPreparesTheKeyAndNoKeyDoesNothing) {
  Fake(0x82750000, "Callback");
  Run(0x8234B650, 0x82643C2Cu, 0x82750000u);
  found = false;
  Run(0x8234B7D0, out, source, 0u, 0u, 0u);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"Callback", "KeyedObject::AcquireByKey"}));
  EXPECT_EQ(ReadU32(out), 0u);
  WriteU32(source + 32, 0);
  ClearCallLog();
  Run(0x8234B7D0, out, source, 0u, 0u, 0u);
  EXPECT_TRUE(CallNames().empty());
}

TEST_F(KeyedObjectsTest, CreateBuildsAManagedObjectOrReportsNoRoom) {
  const uint32_t block = Allocate(48);
  FakeReturning(0x82335C38, "Heap::Alloc", block);
  Fake(0x82339378, "ManagedObject::ManagedObject");
  EXPECT_EQ(Run(0x8234B768), block);
  EXPECT_EQ(ReadU32(block), 0x82010CF8u);
  FakeReturning(0x82335C38, "Heap::Alloc", 0);
  EXPECT_EQ(Run(0x8234B768), 0u);
}

}  // namespace
}  // namespace veskara::guest
