// The positioned object: construction, placement, the transform link with a faked body,
// deactivation and destruction in their release order.

#include <cmath>
#include <string>
#include <vector>

#include "engine_base/spatial_object.h"
#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

class SpatialObjectTest : public kit::testing::GuestTest {
 protected:
  SpatialObjectTest() {
    WriteF32(0x82001ED0, 1.0f);
    WriteF32(0x82000734, 0.0f);
    WriteF32(0x8200134C, 0.5f);
    Fake(0x8233A540, "SceneObject::SceneObject");
    Fake(0x82336FF8, "SceneObject::~SceneObject");
    Fake(0x82337100, "SceneObject::Deactivate");
    Fake(0x82336B20, "SceneObject::NotifyChildrenScript");
    Fake(0x82342638, "EngineServices::Register");
    Fake(0x82341CE8, "EngineServices::Unregister");
    Fake(0x8236F460, "PhysicsBody::LeaveGroup");
    Fake(0x8208F770, "RefPtr::CopyAssign", [](kit::PPCContext& c, uint8_t* b) {
      const uint32_t object = kit::LoadU32(b, c.r4.u32);
      if (object) kit::StoreU32(b, object + 4, kit::LoadU32(b, object + 4) + 1);
      const uint32_t old = kit::LoadU32(b, c.r3.u32);
      if (old) kit::StoreU32(b, old + 4, kit::LoadU32(b, old + 4) - 1);
      kit::StoreU32(b, c.r3.u32, object);
    });
    // The link's own slots as a positioned object answers them: slot 2 says no.
    WriteVtable(0x8201052C, {0, 0x82720000, 0x82720004, 0x82720008});
    FakeReturning(0x82720000, "Link::MayActivate", 1);
    FakeReturning(0x82720004, "Link::AskOwnerFlag", 0);
    WriteVtable(0x82010518, {0, 0x82720000, 0x82720004});
    WriteVtable(body_vtable, {0, 0, 0x82720010, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x82720014, 0x82720018});
    Fake(0x82720010, "Body::Release");
    Fake(0x82720014, "Body::Activate");
    Fake(0x82720018, "Body::SetOwner");
    WriteU32(body, body_vtable);
    WriteU32(body + 4, 1);
  }
  uint32_t NewObject() {
    const uint32_t o = Allocate(512);
    WriteU32(o + 456, 0x00ABCDEF | 0x77000000);
    Run(0x82346608, o);
    return o;
  }
  std::vector<float> Matrix(uint32_t at) {
    std::vector<float> m;
    for (uint32_t i = 0; i < 16; ++i) m.push_back(ReadF32(at + 4 * i));
    return m;
  }
  const uint32_t body_vtable = 0x82730000;
  const uint32_t body = Allocate(720);
};

const std::vector<float> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST_F(SpatialObjectTest, ANewObjectHasItsFixedLayout) {
  WriteF32(0x82001ED0, 2.0f);  // the factors' initial value comes from the image
  const uint32_t o = NewObject();
  EXPECT_EQ(ReadU32(o), 0x82010540u);
  EXPECT_EQ(ReadU32(o + 108), 0x8201052Cu);
  EXPECT_EQ(ReadU32(o + 116), o) << "the link knows its owner";
  EXPECT_EQ(ReadU32(o + 20), o + 128);
  EXPECT_EQ(ReadU32(o + 24), o + 108);
  EXPECT_EQ(Matrix(o + 128), kIdentity);
  EXPECT_EQ(Matrix(o + 192), kIdentity);
  EXPECT_EQ(ReadBytes(o + 256, 96), std::string(96, '\0'));
  EXPECT_EQ(ReadBytes(o + 352, 26), ReadBytes(o + 400, 26)) << "both parameter blocks start alike";
  EXPECT_EQ(ReadF32(o + 352), 2.0f);
  EXPECT_EQ(kit::LoadU16(base, o + 370), 0xFFFFu);
  EXPECT_EQ(ReadU32(o + 372), 1u);
  EXPECT_EQ(ReadU32(o + 456), 0x00ABCDEFu) << "the top byte cleared, the rest kept";
  EXPECT_EQ(kit::LoadU16(base, o + 462), 0xFFFFu);
  for (uint32_t at : {472u, 476u, 480u}) EXPECT_EQ(ReadU32(o + at), 1u);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"SceneObject::SceneObject", "Link::AskOwnerFlag"}));
}

TEST_F(SpatialObjectTest, TheLinkMayAskForTheOwnerFlag) {
  FakeReturning(0x82720004, "Link::AskOwnerFlag", 1);
  const uint32_t o = NewObject();
  EXPECT_EQ(ReadU32(o + 456), 0x02ABCDEFu);
}

TEST_F(SpatialObjectTest, PlacementClearsTheFlagBitsAndCommitPushesThePoseIntoTheBody) {
  const uint32_t o = NewObject();
  // A quarter turn about the vertical axis, at (10, 0, 0).
  const uint32_t matrix = Allocate(64);
  WriteFloats(matrix, {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 10, 0, 0, 1});
  WriteU32(o + 456, 0xFFFFFFFF);
  Run(0x82345048, o, matrix);
  EXPECT_EQ(Matrix(o + 192), Matrix(matrix));
  EXPECT_EQ(ReadU32(o + 456), 0xAFFFFFFFu);
  const uint32_t slot = Allocate(4);
  WriteU32(slot, body);
  Run(0x8234B268, o + 108, slot);
  EXPECT_EQ(ReadU32(o + 112), body);
  EXPECT_EQ(ReadU32(body + 4), 2u);
  EXPECT_EQ(call_log().back().r4, o) << "the body learns its owner";
  WriteFloats(body + 448, {1, 0, 0, 0});
  WriteU8(body + 698, 1);
  ClearCallLog();
  Run(0x823451A0, o);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"SceneObject::NotifyChildrenScript", "EngineServices::Register"}));
  EXPECT_EQ(call_log()[1].r3, 0x82642A5Cu);
  EXPECT_EQ(ReadU32(o + 456), 0x0FFFFFFFu);
  // The offset (1, 0, 0) turned a quarter about Y is (0, 0, -1).
  for (uint32_t at : {256u, 480u}) {
    EXPECT_NEAR(ReadF32(body + at), 10.0f, 1e-6);
    EXPECT_NEAR(ReadF32(body + at + 8), -1.0f, 1e-6);
    EXPECT_EQ(ReadF32(body + at + 12), 1.0f);
  }
  for (uint32_t at : {336u, 496u}) {
    EXPECT_NEAR(ReadF32(body + at + 4), std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(ReadF32(body + at + 12), std::sqrt(0.5f), 1e-6);
  }
  EXPECT_EQ(kit::LoadU8(base, body + 698), 0u);
}

TEST_F(SpatialObjectTest, PushWithoutABodyChangesNothing) {
  const uint32_t o = NewObject();
  ClearCallLog();
  Run(0x8234AEB8, o + 108);
  EXPECT_TRUE(CallNames().empty());
}

TEST_F(SpatialObjectTest, LocalOperationsWorkInTheObjectsFrame) {
  const uint32_t o = NewObject();
  const uint32_t matrix = Allocate(64);
  WriteFloats(matrix, {0, 0, -1, 0.5f, 0, 1, 0, 0, 1, 0, 0, 0, 10, 0, 0, 1});
  Run(0x82345048, o, matrix);
  Run(0x82345410, o, 0.0, 0.0, 0.0);
  Run(0x823455A8, o, 1.0, 1.0, 1.0);
  Run(0x82345218, o, 0.0, 0.0, 0.0);
  EXPECT_EQ(Matrix(o + 192), Matrix(matrix)) << "zero moves, unit scales and no turn keep the transform";
  Run(0x82345410, o, 2.0, 0.0, 0.0);
  EXPECT_EQ(ReadF32(o + 240), 10.0f);
  EXPECT_EQ(ReadF32(o + 248), -2.0f) << "along the object's own first axis";
  EXPECT_EQ(ReadF32(o + 252), 2.0f) << "the fourth column takes part";
  Run(0x823455A8, o, 3.0, 1.0, 1.0);
  EXPECT_EQ(ReadF32(o + 200), -3.0f);
  EXPECT_EQ(ReadF32(o + 204), 1.5f);
}

TEST_F(SpatialObjectTest, DeactivationLeavesTheAreaDropsTheRecordAndTheBodySetThenTheLink) {
  const uint32_t o = NewObject();
  Fake(0x82344FD8, "SpatialState::LeaveArea");
  Fake(0x824258F8, "PhysicsBodySet::RemoveFromWorld");
  const uint32_t record = Allocate(24), set = Allocate(28);
  WriteVtable(0x82740000, {0, 0, 0x82740100});
  Fake(0x82740100, "Counted::Release");
  for (uint32_t object : {record, set}) {
    WriteU32(object, 0x82740000);
    WriteU32(object + 4, 1);
  }
  WriteU32(o + 468, record);
  WriteU32(o + 448, set);
  kit::StoreU16(base, o + 416, 0x1000);
  WriteU8(o + 460, 0x01);
  ClearCallLog();
  Run(0x82346828, o);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"SpatialState::LeaveArea", "Counted::Release", "RefPtr::CopyAssign",
                                                   "PhysicsBodySet::RemoveFromWorld", "Counted::Release",
                                                   "SceneObject::Deactivate"}));
  EXPECT_EQ(call_log()[1].r3, record);
  EXPECT_EQ(call_log()[4].r3, set);
  EXPECT_EQ(ReadU32(o + 468), 0u);
  EXPECT_EQ(ReadU32(o + 448), 0u);
}

TEST_F(SpatialObjectTest, DeactivationWithoutAreaTrackingNeverLeavesAnArea) {
  const uint32_t o = NewObject();
  Fake(0x82344FD8, "SpatialState::LeaveArea");
  WriteU8(o + 460, 0x01);
  ClearCallLog();
  Run(0x82346828, o);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"RefPtr::CopyAssign", "SceneObject::Deactivate"}));
}

TEST_F(SpatialObjectTest, DestructionReleasesInItsFixedOrder) {
  const uint32_t o = NewObject();
  WriteVtable(0x82740000, {0, 0, 0x82740100});
  std::vector<uint32_t> released;
  Fake(0x82740100, "Counted::Release", [&](kit::PPCContext& c, uint8_t*) { released.push_back(c.r3.u32); });
  std::vector<uint32_t> objects;
  for (uint32_t at : {496u, 468u, 452u, 448u}) {
    const uint32_t counted = Allocate(16);
    WriteU32(counted, 0x82740000);
    WriteU32(counted + 4, 1);
    WriteU32(o + at, counted);
    objects.push_back(counted);
  }
  const uint32_t slot = Allocate(4);
  WriteU32(slot, body);
  Run(0x8234B268, o + 108, slot);
  WriteU32(body + 4, 1);
  ClearCallLog();
  Run(0x82346948, o);
  EXPECT_EQ(released, objects) << "+496, then +468, +452 and +448";
  EXPECT_EQ(ReadU32(o + 108), 0x82010518u);
  EXPECT_EQ(ReadU32(o + 112), 0u) << "the body is let go";
  EXPECT_EQ(CallNames().back(), "SceneObject::~SceneObject");
  EXPECT_EQ(CallCount("EngineServices::Unregister"), 1u);
}

TEST_F(SpatialObjectTest, NewAndTheRecordFactoryReportAHeapWithoutRoom) {
  FakeReturning(0x82335C38, "Heap::Alloc", 0);
  EXPECT_EQ(Run(0x823474B0), 0u);
  const uint32_t slot = Allocate(4);
  WriteU32(slot, 0xDEADBEEF);
  EXPECT_EQ(Run(0x82346348, slot), slot);
  EXPECT_EQ(ReadU32(slot), 0u);
  EXPECT_EQ(Run(0x82344F20), 0u);
  EXPECT_EQ(CallCount("SceneObject::SceneObject"), 0u);
}

TEST_F(SpatialObjectTest, TheRecordFactoryAddsOneReference) {
  const uint32_t record = Allocate(24);
  WriteU32(record + 8, 0x55);
  FakeReturning(0x82335C38, "Heap::Alloc", record);
  const uint32_t slot = Allocate(4);
  Run(0x82346348, slot);
  EXPECT_EQ(ReadU32(slot), record);
  EXPECT_EQ(ReadU32(record), 0x820101F0u);
  EXPECT_EQ(ReadU32(record + 4), 1u);
  EXPECT_EQ(ReadU32(record + 8), 0x55u) << "+8 is left as allocated";
}

}  // namespace
}  // namespace veskara::guest
