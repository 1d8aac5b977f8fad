// The tracker's calls and register state: seeding, draws taking constants from the device, fetch
// overrides, programs, the change list, segments and skipped calls.

#include <gtest/gtest.h>

#include <xxhash.h>

#include "state_fixture.h"

namespace brevane {
namespace {

using testing::Type0;
using testing::Type3;

class RegisterStateTest : public testing::TrackerTest {
 protected:
  void SetUp() override { tracker.set_skip_empty_calls(true); }
};

TEST_F(RegisterStateTest, TheFirstCallSeedsTheShadowFromTheDevice) {
  WriteU32(device + 0x2800 + 4, 0x1234);      // RB_COLOR_INFO in the first register block
  WriteU32(device + 0x400 + 4 * 7, 0x77);     // fetch constant register 7
  WriteU32(device + 0x700 + 4 * 5, 0x3F800000);
  WriteU32(device + 0x1700, 0x40000000);
  WriteU32(device + 0x2700 + 4 * 8, 0x10);    // loop constant 0
  const auto* captured = Call(16, {});
  ASSERT_NE(captured, nullptr);  // the first call seeds even without packets
  EXPECT_TRUE(tracker.seeded());
  EXPECT_EQ(Shadowed(0x2001), 0x1234u);
  EXPECT_EQ(Shadowed(0x4807), 0x77u);
  EXPECT_EQ(Shadowed(0x4005), 0x3F800000u);
  EXPECT_EQ(Shadowed(0x4400), 0x40000000u);
  EXPECT_EQ(Shadowed(0x4908), 0x10u);
  EXPECT_EQ(Call(16, {}), nullptr);  // a call that wrote nothing, once seeded, is skipped
  EXPECT_NE(Call(16, {Type0(0x2200, 1), 1}), nullptr);
}

TEST_F(RegisterStateTest, VerifyModeCapturesEveryCall) {
  tracker.set_skip_empty_calls(false);
  Call(16, {});
  const auto* again = Call(16, {});
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->draws, 0);
  EXPECT_EQ(again->kind, 16);
}

TEST_F(RegisterStateTest, FloatConstantPacketsCountOutsideDrawsOnly) {
  Call(16, {});
  Call(1, {Type0(0x4000, 4), 1, 2, 3, 4});  // a draw: constants come from the device
  EXPECT_EQ(Shadowed(0x4000), 0u);
  Call(8, {Type0(0x4000, 4), 1, 2, 3, 4});  // a Clear: the packet stands
  EXPECT_EQ(Shadowed(0x4003), 4u);
}

TEST_F(RegisterStateTest, DrawsCopyDirtyConstantGroupsFromTheDevice) {
  Call(16, {});
  WriteU64(device + 0x0, uint64_t{1} << 62);  // group 1: vertex constants 4 to 7
  WriteU32(device + 0x700 + 16 * 5, 0xAB);     // constant 5 .x
  WriteU32(device + 0x700 + 16 * 9, 0xCD);     // constant 9, a clean group
  const auto* captured = Call(1, {Type3(0x22, 2), 0, 0x00030004});
  ASSERT_NE(captured, nullptr);
  EXPECT_EQ(captured->draws, 1);
  EXPECT_EQ(Shadowed(0x4000 + 4 * 5), 0xABu);
  EXPECT_EQ(Shadowed(0x4000 + 4 * 9), 0u);
}

TEST_F(RegisterStateTest, FetchOverridesStayUntilTheDeviceAgrees) {
  Call(16, {});
  WriteU32(device + 0x400 + 4 * 6, 0x50);  // the device's fetch register 6 (slot 1)
  Call(23, {Type0(0x4806, 1), 0x99});      // a SetTexture packet writes another value
  WriteU32(device + 0x400 + 4 * 6, 0x60);
  Call(1, {});  // a draw: the override is laid over the device's copy
  EXPECT_EQ(Shadowed(0x4806), 0x99u);
  WriteU64(device + 0x18, uint64_t{1} << 30);  // slot 1 dirty (slot 0 is bit 31)
  Call(1, {});
  EXPECT_EQ(Shadowed(0x4806), 0x60u);
  WriteU64(device + 0x18, 0);
  Call(1, {Type0(0x4806, 1), 0x60});  // a packet equal to the device's word clears an override
  EXPECT_EQ(Shadowed(0x4806), 0x60u);
}

TEST_F(RegisterStateTest, DrawsTakeTheDevicesRegisterBlocksButNotTheExcludedOnes) {
  Call(16, {});
  WriteU32(device + 0x28B4, 0x700);   // RB_DEPTHCONTROL
  WriteU32(device + 0x28A0, 0x1111);  // SQ_PROGRAM_CNTL: never taken from the device at draws
  Call(1, {Type0(0x2200, 1), 0x5, Type0(0x2180, 1), 0x2222});
  EXPECT_EQ(Shadowed(0x2200), 0x700u);  // the device's copy wins over the packet
  EXPECT_EQ(Shadowed(0x2180), 0x2222u);
}

TEST_F(RegisterStateTest, ProgramsAreFoundByHashAndKindOfLoad) {
  Call(16, {});
  const uint32_t microcode = 0xA0500000;
  WriteWords(microcode, {0x11111111, 0x22222222, 0x33333333});
  Call(18, {Type3(0x27, 2), microcode & 0x1FFFFFFC, 3});
  const StateTracker::Program* by_address = tracker.vertex_program();
  ASSERT_NE(by_address, nullptr);
  const uint8_t bytes[] = {0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22, 0x33, 0x33, 0x33, 0x33};
  EXPECT_EQ(by_address->hash, XXH3_64bits(bytes, sizeof(bytes)));
  EXPECT_EQ(by_address->kind, 18);
  EXPECT_EQ(by_address->immediate, 0);
  Call(18, {Type3(0x27, 2), microcode & 0x1FFFFFFC, 3});
  EXPECT_EQ(tracker.vertex_program(), by_address);
  Call(18, {Type3(0x2B, 5), 0, 3, 0x11111111, 0x22222222, 0x33333333});
  const StateTracker::Program* inline_program = tracker.vertex_program();
  EXPECT_NE(inline_program, by_address);
  EXPECT_EQ(inline_program->immediate, 1);
  EXPECT_EQ(tracker.retired_program_count(), 1u);
  EXPECT_EQ(by_address->words.size(), 3u);  // retired programs stay alive
  Call(19, {Type3(0x27, 2), (microcode & 0x1FFFFFFC) | 1, 3});
  EXPECT_EQ(tracker.pixel_program()->immediate, 0);
  EXPECT_EQ(tracker.vertex_program(), inline_program);
}

TEST_F(RegisterStateTest, SingleChangesToNeighboursShareARun) {
  tracker.RecordChange(0x2200, 1);
  tracker.RecordChange(0x2201, 2);
  tracker.RecordChange(0x2205, 3);
  EXPECT_EQ(tracker.changes(), (std::vector<uint32_t>{0x02000002, 0x2200, 1, 2, 0x02000001, 0x2205, 3}));
  std::vector<uint32_t> taken;
  tracker.TakeRegisterChanges(taken);
  tracker.RecordChange(0x2206, 4);  // a new list starts a new run
  EXPECT_EQ(tracker.changes(), (std::vector<uint32_t>{0x02000001, 0x2206, 4}));
}

TEST_F(RegisterStateTest, VerifyModeKeepsAHostOrderFile) {
  tracker.set_verify(true);
  tracker.set_renderer(false);
  Call(16, {Type0(0x2200, 1), 0xAA});
  Call(16, {Type0(0x2201, 1), 0xBB});  // would extend the previous call's run
  EXPECT_EQ(tracker.Registers()[0x2200], 0xAAu);
  EXPECT_EQ(tracker.Registers()[0x2201], 0xBBu);
  EXPECT_TRUE(tracker.changes().empty());  // without the renderer nobody takes the list
}

TEST_F(RegisterStateTest, ASegmentSwitchReadsThePacketsBeforeIt) {
  Call(16, {});
  tracker.OnCall(1, device, base, false);
  Emit({Type0(0x2200, 1), 0x31, Type3(0x2B, 3), 0, 1, 0x12345678});
  tracker.OnCall(32, device, base, true);  // KickSegment inside the draw
  tracker.OnCall(32, device, base, true);  // a second one nested in it reads nothing itself
  EXPECT_EQ(tracker.OnReturn(32, base, true), nullptr);
  SetWritePosition(0xA0180000);  // the new segment
  EXPECT_EQ(tracker.OnReturn(32, base, true), nullptr);
  Emit({Type0(0x2201, 1), 0x32});
  const auto* captured = tracker.OnReturn(1, base, false);
  ASSERT_NE(captured, nullptr);
  uint32_t value = 0;
  EXPECT_TRUE(tracker.FindPacketWrite(0x2200, value));
  EXPECT_EQ(value, 0x31u);
  EXPECT_TRUE(tracker.FindPacketWrite(0x2201, value));
  EXPECT_EQ(captured->packet_start, kRing & 0x1FFFFFFF);
  EXPECT_EQ(captured->packet_end, 0x00180008u);
  EXPECT_EQ(captured->packets->words.size(), 1u);  // microcode copied at the segment switch
  EXPECT_TRUE(captured->packets->intact);
}

TEST_F(RegisterStateTest, ImplausibleRangesAreNotRead) {
  Call(16, {});
  tracker.OnCall(16, device, base, false);
  SetWritePosition(kRing - 0x100);  // behind where the call began
  const auto* captured = tracker.OnReturn(16, base, false);
  ASSERT_NE(captured, nullptr);
  EXPECT_FALSE(captured->packets->intact);
}

TEST_F(RegisterStateTest, UntrackedCalls) {
  tracker.OnCall(32, device, base, false);  // KickSegment at depth 0: only notes the device
  EXPECT_EQ(tracker.OnReturn(32, base, false), nullptr);
  EXPECT_EQ(tracker.last_device(), device);
  StateTracker fresh(profile);
  fresh.OnCall(35, 0, base, false);  // QueryIssue before any device call
  EXPECT_EQ(fresh.OnReturn(35, base, false), nullptr);
  EXPECT_EQ(fresh.TakeCommittedInlineDraw(base), nullptr);  // this title has no inline draws
}

}  // namespace
}  // namespace brevane
