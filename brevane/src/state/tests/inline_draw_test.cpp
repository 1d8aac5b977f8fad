// Inline draws: vertices the game writes into the command buffer after an inline begin, and the
// draw delivered at the next device call.

#include <gtest/gtest.h>

#include "kit/testing/log_capture.h"
#include "state_fixture.h"

namespace brevane {
namespace {

using testing::Type3;

class InlineDrawTest : public testing::TrackerTest {
 protected:
  InlineDrawTest() {
    profile.fields.inline_draws = 0x3200;
  }
  // BeginVertices: reserves the vertex space up to `reserved_end` (the device's word at +0x3200).
  const StateTracker::CapturedDraw* Begin(uint32_t reserved_end) {
    tracker.OnCall(3, device, base, false);
    Emit({Type3(0x10, 1), 0});
    WriteU32(device + 0x3200, reserved_end);
    return tracker.OnReturn(3, base, false);
  }
};

TEST_F(InlineDrawTest, ACommittedDrawIsDeliveredAtTheNextDeviceCall) {
  const uint32_t end = kRing + 8;
  EXPECT_EQ(Begin(end + 0x40), nullptr);  // deferred until the game commits its vertices
  WriteU32(device + 0x30, end + 0x40);    // the game wrote up to the reserved end
  const auto* draw = tracker.TakeCommittedInlineDraw(base);
  ASSERT_NE(draw, nullptr);
  EXPECT_EQ(draw->kind, 5);
  EXPECT_EQ(draw->draws, 1);
  EXPECT_EQ(draw->packet_end, (end + 0x44) & 0x1FFFFFFF);
  EXPECT_EQ(tracker.TakeCommittedInlineDraw(base), nullptr);  // taken once
}

TEST_F(InlineDrawTest, PacketsOfTheGameAfterTheVerticesStillDraw) {
  const uint32_t end = kRing + 8;
  Begin(end + 0x40);
  WriteU32(device + 0x30, end + 0x80);
  kit::testing::LogCapture log("core");
  const auto* draw = tracker.TakeCommittedInlineDraw(base);
  ASSERT_NE(draw, nullptr);
  EXPECT_EQ(draw->kind, 5);
}

TEST_F(InlineDrawTest, AnUncommittedDrawIsDropped) {
  const uint32_t end = kRing + 8;
  Begin(end + 0x40);
  WriteU32(device + 0x30, end + 0x20);  // short of the reserved end
  EXPECT_EQ(tracker.TakeCommittedInlineDraw(base), nullptr);
}

TEST_F(InlineDrawTest, AReservationBeyondTheLimitIsAnOrdinaryCall) {
  const uint32_t end = kRing + 8;
  const auto* call = Begin(end + 0x10000);  // 0xFFFF is the largest inline area
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->kind, 3);
  EXPECT_EQ(call->draws, 0);
  EXPECT_EQ(tracker.TakeCommittedInlineDraw(base), nullptr);
}

}  // namespace
}  // namespace brevane
