// The positioned object's area tracking, body set, drawing set-up, flag requests and the
// linked body's properties.

#include <cmath>
#include <string>
#include <vector>

#include "engine_base/spatial_object.h"
#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

class SpatialStateTest : public kit::testing::GuestTest {
 protected:
  SpatialStateTest() {
    WriteF32(0x82000734, 0.0f);
    WriteF32(0x82001ED0, 1.0f);
    WriteU32(0x82644F34, table);
    for (uint32_t area : {3u, 5u}) WriteU32(table + 12 * area + 8, 0x7000 + area);
    Fake(0x8237A848, "AreaHandler::OnEnter");
    Fake(0x8237A418, "AreaHandler::OnLeave");
    Fake(0x82402798, "AreaMap::Find", [this](kit::PPCContext& c, uint8_t*) {
      WriteU32(c.r5.u32, current_area < 0 ? 0 : area_record);
      WriteU32(area_record + 620, static_cast<uint32_t>(current_area));
      c.r3.u64 = current_area >= 0;
    });
    WriteU16(o + 462, 0xFFFF);
  }
  void Walk() { Run(0x82346470, o + 128, o); }
  void WriteU16(uint32_t a, uint16_t v) { kit::StoreU16(base, a, v); }
  const uint32_t o = Allocate(512), table = Allocate(12 * 8), area_record = Allocate(640);
  int32_t current_area = 3;
};

TEST_F(SpatialStateTest, AreaTrackingRaisesEnterAndLeaveOnChanges) {
  Walk();
  Walk();
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"AreaMap::Find", "AreaHandler::OnEnter", "AreaMap::Find"}));
  EXPECT_EQ(call_log()[1].r3, 0x7003u);
  current_area = 5;
  ClearCallLog();
  Walk();
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"AreaMap::Find", "AreaHandler::OnLeave", "AreaHandler::OnEnter"}));
  EXPECT_EQ(call_log()[1].r3, 0x7003u);
  EXPECT_EQ(call_log()[2].r3, 0x7005u);
  EXPECT_EQ(kit::LoadU16(base, o + 462), 5u);
  current_area = -1;
  ClearCallLog();
  Walk();
  Walk();
  EXPECT_EQ(CallCount("AreaHandler::OnLeave"), 1u);
  EXPECT_EQ(kit::LoadU16(base, o + 462), 0xFFFFu);
  EXPECT_EQ(kit::LoadU8(base, o + 460), 0u);
}

TEST_F(SpatialStateTest, AnAreaWithoutHandlerNotifiesNobodyAndTrackingOffLooksNothingUp) {
  current_area = 4;
  Walk();
  EXPECT_EQ(kit::LoadU16(base, o + 462), 4u);
  EXPECT_EQ(kit::LoadU8(base, o + 460), 1u);
  EXPECT_EQ(CallNames(), std::vector<std::string>{"AreaMap::Find"});
  WriteU8(o + 460, 0x03);
  ClearCallLog();
  Walk();
  EXPECT_TRUE(CallNames().empty());
  Run(0x82344D20, o + 128);
  EXPECT_EQ(kit::LoadU16(base, o + 462), 0xFFFFu);
  EXPECT_EQ(kit::LoadU8(base, o + 460), 0x02u) << "the link is dropped silently; bit 0x02 stays";
  EXPECT_TRUE(CallNames().empty());
}

TEST_F(SpatialStateTest, TheBodySetIsPlacedWithoutAMatrixNearTheIdentity) {
  WriteF32(0x820101E8, 0.001f);
  const uint32_t visual = Allocate(64), data = Allocate(32), record = Allocate(16), field = Allocate(8);
  WriteU32(o + 28, visual);
  WriteU32(visual + 32, data);
  WriteU32(data + 24, record);
  WriteU32(field + 4, 0x4444);
  FakeReturning(0x82358128, "PackedRecord::FindField", field);
  const uint32_t set = Allocate(28);
  FakeReturning(0x82335C38, "Heap::Alloc", set);
  uint32_t placed_with = 0xFFFFFFFF;
  Fake(0x82425AA8, "PhysicsBodySet::PhysicsBodySet", [&](kit::PPCContext& c, uint8_t*) { placed_with = c.r7.u32; });
  Fake(0x8232EAC0, "RefPtr::Assign", [](kit::PPCContext& c, uint8_t* b) { kit::StoreU32(b, c.r3.u32, c.r4.u32); });
  Fake(0x824258A0, "PhysicsBodySet::Update");
  const uint32_t matrix = o + 128;
  WriteFloats(matrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.0005f, 0, 0, 1});
  EXPECT_EQ(Run(0x823470F0, o + 128, o, matrix), 1u);
  EXPECT_EQ(call_log()[2].r3, set);
  EXPECT_EQ(call_log()[2].r6, 0x4444u);
  EXPECT_EQ(call_log()[2].r4, o);
  EXPECT_EQ(ReadU32(o + 448), set);
  EXPECT_EQ(ReadU32(o + 456), 0x40000000u);
  WriteF32(matrix + 48, 2.0f);
  Run(0x823470F0, o + 128, o, matrix);
  EXPECT_EQ(call_log().back().name, "PhysicsBodySet::Update");
  EXPECT_EQ(call_log().back().r4, matrix) << "moved beyond the tolerance: the matrix is passed";
  EXPECT_EQ(placed_with, 0u) << "the first placement had none";
}

TEST_F(SpatialStateTest, ABodySetWithoutRoomIsReportedAndAVisualWithoutDataIsFine) {
  const uint32_t visual = Allocate(64);
  WriteU32(o + 28, visual);
  EXPECT_EQ(Run(0x823470F0, o + 128, o, o + 128), 1u) << "nothing to build";
  const uint32_t data = Allocate(32), record = Allocate(16);
  WriteU32(visual + 32, data);
  WriteU32(data + 24, record);
  FakeReturning(0x82358128, "PackedRecord::FindField", Allocate(8));
  FakeReturning(0x82335C38, "Heap::Alloc", 0);
  EXPECT_EQ(Run(0x823470F0, o + 128, o, o + 128), 0u);
  EXPECT_EQ(ReadU32(o + 448), 0u);
  EXPECT_EQ(ReadU32(o + 456), 0u) << "the body set is not current";
}

TEST_F(SpatialStateTest, FlagRequestsSetAndClearBothWords) {
  struct Step {
    uint32_t requests;
    uint16_t a1, a2;
  };
  kit::StoreU16(base, o + 368, 0);
  kit::StoreU16(base, o + 370, 0xFFFF);
  const Step steps[] = {{0x4000, 0x0100, 0xFDFF}, {0x8000, 0x0300, 0xFEFF}, {0xC000, 0x0300, 0xFCFF},
                        {0x0001 | 0x0002, 0x0320, 0xFCFF}, {0x0010 | 0x0020, 0x0320, 0xFCEF},
                        {0x2000, 0x0320, 0xDCEF}, {0, 0x0320, 0xDCEF}};
  for (const auto& s : steps) {
    WriteU32(o + 456, 0xFFFFFFFF);
    Run(0x823457F0, o, s.requests);
    EXPECT_EQ(kit::LoadU16(base, o + 368), s.a1) << std::hex << s.requests;
    EXPECT_EQ(kit::LoadU16(base, o + 370), s.a2) << std::hex << s.requests;
    EXPECT_EQ(ReadU32(o + 456), 0x7FFFFFFFu);
  }
}

TEST_F(SpatialStateTest, BlockAWritersClearTheAppliedBit) {
  const struct {
    uint32_t setter, getter, offset, value, width;
  } cases[] = {{0x82345790, 0x823457A8, 368, 0x1234, 2}, {0x823457B0, 0x823457C8, 370, 0xBEEF, 2},
               {0x82344ED0, 0x82344EE8, 372, 0x12345678, 4}, {0x82344EF0, 0x82344F08, 377, 0x5A, 1}};
  for (const auto& c : cases) {
    WriteU32(o + 456, 0x80000001);
    Run(c.setter, o, c.value);
    EXPECT_EQ(Run(c.getter, o), c.value);
    EXPECT_EQ(ReadU32(o + 456), 1u);
  }
  kit::StoreU16(base, o + 416, 0x0303);
  WriteU32(o + 420, 77);
  WriteU8(o + 425, 9);
  EXPECT_EQ(Run(0x823457D0, o), 0x0303u);
  EXPECT_EQ(Run(0x82344F10, o), 77u);
  EXPECT_EQ(Run(0x82344F18, o), 9u);
}

TEST_F(SpatialStateTest, TheLinkedBodysPropertiesAnswerDefaultsWithoutABody) {
  WriteF32(0x82000734, 0.25f);
  WriteF32(0x82001ED0, 4.0f);
  EXPECT_EQ(RunF(0x82346168, o), 0.25);  // mass: K0
  EXPECT_EQ(RunF(0x82346248, o), 4.0);   // scale: K1
  EXPECT_EQ(Run(0x82346058, o), 0u);
  const std::string before = ReadBytes(o, 512);
  Run(0x82346188, o, 3.0);
  Run(0x82345FE0, o, 1u);
  EXPECT_EQ(ReadBytes(o, 512), before);
  WriteFloats(0x82012350, {1, 2, 3, 4});
  const uint32_t out = Allocate(16);
  Run(0x823460B8, out, o);
  EXPECT_EQ(ReadF32(out + 12), 4.0f);
}

TEST_F(SpatialStateTest, TheLinkedBodysPropertiesReadAndWriteTheBody) {
  const uint32_t body = Allocate(720);
  WriteU32(o + 112, body);
  WriteVtable(0x82730000, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x82720014});
  WriteU32(body, 0x82730000);
  Fake(0x82720014, "Body::Activate");
  Run(0x82346188, o, 3.0);
  EXPECT_EQ(ReadF32(body + 632), 3.0f);
  EXPECT_EQ(RunF(0x823461A0, o), 3.0);
  WriteU8(body + 217, 1);
  Run(0x82345FE0, o, 0u);
  EXPECT_EQ(call_log().back().r4, 1u) << "the body is told 1 either way";
  EXPECT_EQ(ReadU32(body + 248), 0x40u);
  EXPECT_EQ(Run(0x82346058, o), 0u);
  Run(0x82345FE0, o, 1u);
  EXPECT_EQ(Run(0x82346058, o), 1u);
  WriteU8(body + 217, 0);
  EXPECT_EQ(Run(0x82346058, o), 0u);
  Run(0x82346090, o, uint64_t{0x3F8000003F800000}, uint64_t{0x4000000040400000});
  EXPECT_EQ(ReadF32(body + 284), 3.0f);
}

TEST_F(SpatialStateTest, PrepareDrawCopiesTheViewAndFacesTheCameraWhenAsked) {
  const uint32_t camera = Allocate(0x2B0);
  WriteU32(0x8263F908, camera);
  WriteU32(camera + 0x170, 0xABCD);
  WriteFloats(camera + 0x160, {0, 0, 10, 1});
  WriteFloats(o + 176, {0, 0, 0, 1});
  WriteF32(0x82059F78, 0.99f);
  kit::StoreU16(base, o + 416, 0x0100);
  Run(0x82346E18, o);
  EXPECT_EQ(ReadU32(0x8263F9C0), 0xABCDu);
  EXPECT_NEAR(ReadF32(0x8263FB20 + 8), 1.0f, 1e-6) << "the third axis points at the camera";
  EXPECT_NEAR(ReadF32(0x8263FB00), 1.0f, 1e-6);
  EXPECT_EQ(ReadF32(0x8263FB30 + 12), 1.0f);
  WriteFloats(camera + 0x160, {0, 0, 0, 1});
  Run(0x82345AB8, o);
  EXPECT_EQ(ReadF32(0x8263FB20 + 8), 0.0f) << "a camera at the object gives zero axes";
  EXPECT_EQ(ReadF32(0x8263FB30 + 12), 1.0f);
}

}  // namespace
}  // namespace veskara::guest
