// The capture on the game's thread: what each observed call puts into its command record.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kit/testing/guest_test.h"
#include "renderer/capture.h"
#include "renderer/command_queue.h"
#include "renderer/renderer_state.h"

namespace brevane::renderer {
namespace {

std::vector<Command> queued;
void Collect(Command* command) { queued.push_back(*command); }

Profile MakeProfile() {
  Profile p{};
  p.device = {0x0, 0x8, 0x18, 31, 0x30, 0x400, 0x700, 0x1700, 0x2700};
  p.fields.render_target_0 = 0x310C;
  p.fields.depth_stencil = 0x311C;
  p.fields.inline_draws = -1;
  p.objects = {0x1C, 0x18, 0x1C, 0x24, 0, 13, 13, 13, 0x18, 0x1C};
  p.scene_resolve = 0x824583EC;
  return p;
}

class CaptureTest : public kit::testing::GuestTest {
 protected:
  CaptureTest() : tracker(test_profile) {
    static const bool started = GlobalCommandQueue().Start(false, &Collect, nullptr);
    (void)started;
    profile = &test_profile;
    active = true;
    occlusion_measured = false;
    present_with_swaps = false;
    queued.clear();
    device = Allocate(0x4000);
  }
  ~CaptureTest() override {
    CaptureFrameEnd(0);  // leaves the frame count at zero for the next test
    profile = nullptr;
    active = false;
  }

  // A surface object whose size word says width x height.
  uint32_t Surface(uint32_t info, uint32_t color_info, uint32_t width, uint32_t height) {
    const uint32_t s = Allocate(0x40);
    WriteU32(s + 0x18, info);
    WriteU32(s + 0x1C, color_info);
    WriteU32(s + 0x24, (width - 1) | ((height - 1) << 13));
    return s;
  }
  void SetArgs(std::initializer_list<uint32_t> args) {
    kit::PPCRegister* regs[8] = {&ctx.r3, &ctx.r4, &ctx.r5, &ctx.r6, &ctx.r7, &ctx.r8, &ctx.r9, &ctx.r10};
    int i = 0;
    for (uint32_t a : args) regs[i++]->u64 = a;
  }
  // One observed call: its Before step, then its After step with a record of `kind`.
  void Observe(uint8_t kind, bool draws = false) {
    CaptureCall(kind, ctx, base, false);
    record.kind = kind;
    record.draws = draws;
    record.device = device;
    record.packets = &packets;
    CaptureDraw(record, tracker, ctx, base);
  }

  Profile test_profile = MakeProfile();
  StateTracker tracker;
  StateTracker::PacketCapture packets;
  StateTracker::CapturedDraw record;
  uint32_t device = 0;
};

TEST_F(CaptureTest, ClearFIsQueuedAtOnceWhateverTheNesting) {
  const uint32_t rt1 = Surface(0x500, 0x10, 1280, 720);
  const uint32_t ds = Surface(0x600, 0x20, 640, 360);
  WriteU32(device + 0x310C + 4, rt1);
  WriteU32(device + 0x311C, ds);
  const uint32_t rect = Allocate(16), color = Allocate(16);
  WriteWords(rect, {1, 2, 300, 400});
  WriteFloats(color, {0.25f, 0.5f, 0.75f, 1.0f});
  SetArgs({device, 0x2 | 0x10, rect, color, 5});
  ctx.f1.f64 = 0.5;
  CaptureCall(9, ctx, base, true);
  ASSERT_EQ(queued.size(), 1u);
  const Command& c = queued[0];
  EXPECT_EQ(c.code, CommandCode::kClear);
  EXPECT_EQ(c.args[4], 5u);
  EXPECT_EQ(c.z, 0.5);
  EXPECT_EQ(c.has_rect, 1);
  EXPECT_EQ(c.rect[2], 300);
  EXPECT_EQ(c.has_color, 1);
  float green;
  std::memcpy(&green, &c.color[1], 4);
  EXPECT_EQ(green, 0.5f);
  EXPECT_EQ(c.surfaces[0].guest_address, 0u);
  EXPECT_EQ(c.surfaces[1].guest_address, rt1);
  EXPECT_EQ(c.surfaces[1].surface_info, 0x500u);
  EXPECT_EQ(c.surfaces[1].width, 1280u);
  EXPECT_EQ(c.surfaces[1].height, 720u);
  EXPECT_EQ(c.surfaces[4].guest_address, ds);
  EXPECT_EQ(c.surfaces[4].is_depth, 1);
  EXPECT_EQ(c.surfaces[4].color_depth_info, 0x20u);
}

TEST_F(CaptureTest, NestedOrMismatchedCallsQueueNothing) {
  SetArgs({device, 0});
  CaptureCall(10, ctx, base, true);  // a nested Resolve
  record = {10, 0, device, 0, 0, &packets};
  CaptureDraw(record, tracker, ctx, base);
  CaptureCall(38, ctx, base, false);  // Present remembered, a DrawVertices finishes
  record.kind = 1;
  CaptureDraw(record, tracker, ctx, base);
  EXPECT_TRUE(queued.empty());
}

TEST_F(CaptureTest, ResolveTakesItsSourceTargetAndCaller) {
  const uint32_t rt2 = Surface(0x700, 0x1, 64, 64), ds = Surface(0x800, 0x2, 32, 32);
  WriteU32(device + 0x310C + 8, rt2);
  WriteU32(device + 0x311C, ds);
  const uint32_t texture = Allocate(0x40), src = Allocate(16), point = Allocate(8), clear = Allocate(16);
  WriteWords(texture + 0x1C, {11, 12, 13, 14, 15, 16});
  WriteWords(src, {0, 0, 64, 32});
  WriteWords(point, {8, 9});
  WriteWords(clear, {1, 2, 3, 4});
  packets.registers = {{0x231B, 0x1234}, {0x231B, 0}, {0x231D, 0x1FF}};
  ctx.lr = 0x824583EC;
  struct Case {
    uint32_t flags;
    uint32_t source;
    uint8_t depth_slot;
  } cases[] = {{0x2, rt2, 0}, {0x4 | 0x2, ds, 0}, {0x2 | 0x100 | 0x200, rt2, 1}};
  for (const Case& k : cases) {
    queued.clear();
    SetArgs({device, k.flags, src, texture, point, 0, 0, clear});
    Observe(10);
    ASSERT_EQ(queued.size(), 1u) << k.flags;
    const Command& c = queued[0];
    EXPECT_EQ(c.code, CommandCode::kResolve);
    EXPECT_EQ(c.surfaces[0].guest_address, k.source) << k.flags;
    EXPECT_EQ(c.surfaces[4].guest_address != 0, k.depth_slot) << k.flags;
    EXPECT_EQ(c.has_color, (k.flags & 0x100) ? 1 : 0);
    EXPECT_EQ(c.fetch_constant[5], 16u);
    EXPECT_EQ(c.source_rect[3], 32);
    EXPECT_EQ(c.dest_point[1], 9);
    EXPECT_EQ(c.copy_dest_info, 0x1234u);
    EXPECT_EQ(c.stencil_clear, 0xFF);
    EXPECT_EQ(c.caller_address, 0x824583ECu);
    EXPECT_EQ(c.is_scene_resolve, 1);
  }
}

TEST_F(CaptureTest, SceneResolveChecksTheCallersCallerWhenNamed) {
  test_profile.scene_resolve_caller = 0x82400010;
  const uint32_t frame = Allocate(0x40);
  ctx.r1.u64 = frame;
  ctx.lr = 0x824583EC;
  struct Case {
    uint32_t saved;
    uint8_t expected;
  } cases[] = {{0x82400010, 1}, {0x82400014, 0}};
  for (const Case& k : cases) {
    queued.clear();
    const uint32_t caller_frame = Allocate(0x40);
    WriteU32(frame, caller_frame + 16);
    WriteU32(caller_frame + 8, k.saved);
    SetArgs({device, 0});
    Observe(10);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].is_scene_resolve, k.expected) << std::hex << k.saved;
  }
}

TEST_F(CaptureTest, DrawTakesTheChangeListProgramsAndShortLivedData) {
  const uint32_t vertices = 0x00100000, indices = 0x00200000;
  for (uint32_t i = 0; i < 16; ++i) WriteU8(0xA0000000 + vertices + i, static_cast<uint8_t>(i));
  WriteWords(0xA0000000 + indices, {0x00010002, 0x00030004});
  tracker.RecordChange(0x2200, 7);
  struct Case {
    uint32_t fetch_first;
    uint32_t fetch_size_word;
    uint32_t initiator;
    uint32_t vertex_bytes;
    uint32_t index_bytes;
  } cases[] = {
      {vertices | 3, 16, 0x00040000, 16, 8},        // both copied
      {vertices | 3, 0, 0x00040000, 0, 8},          // 0 bytes of vertices
      {vertices | 3, 0x100004, 0x00040040, 0, 0},   // too many bytes; indices not from DMA
      {vertices | 2, 16, 0x00020800, 0, 8},         // not a vertex fetch; 32-bit indices
      {0x1FFFFFF3, 0x40, 0x00040000, 0, 8},         // vertices past the end of physical memory
  };
  for (const Case& k : cases) {
    queued.clear();
    packets.registers = {{0x48BE, k.fetch_first}, {0x48BF, k.fetch_size_word}, {0x21FC, k.initiator},
                         {0x21FA, indices}};
    SetArgs({device, 4, 3, 0, 12});
    Observe(2, true);
    ASSERT_EQ(queued.size(), 1u);
    const Command& c = queued[0];
    EXPECT_EQ(c.code, CommandCode::kDraw);
    EXPECT_EQ(c.call_kind, 2);
    uint32_t copied_vertices = 0, copied_indices = 0;
    for (uint32_t r = 0; r < c.data_range_count; ++r) {
      (c.data_ranges[r].guest_address == indices ? copied_indices : copied_vertices) = c.data_ranges[r].length;
    }
    EXPECT_EQ(copied_vertices, k.vertex_bytes) << std::hex << k.fetch_first << " " << k.fetch_size_word;
    EXPECT_EQ(copied_indices, k.index_bytes) << std::hex << k.initiator;
    if (k.vertex_bytes == 16) {
      ASSERT_EQ(c.data_ranges[0].offset, 0u);
      EXPECT_EQ(c.data[15], 15);
      EXPECT_EQ(c.data_ranges[0].guest_address, vertices);
    }
  }
  ASSERT_FALSE(queued.empty());
}

TEST_F(CaptureTest, DrawSwapsTheRegisterWritesWithTheTracker) {
  tracker.RecordChange(0x2200, 7);
  tracker.RecordChange(0x2201, 8);
  SetArgs({device, 4, 0, 3});
  Observe(1, true);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].register_writes, (std::vector<uint32_t>{0x02000002, 0x2200, 7, 8}));
  EXPECT_TRUE(tracker.changes().empty());
  EXPECT_GE(tracker.changes().capacity(), 8u + 256u);
}

TEST_F(CaptureTest, BeginTilingKeepsTheLargestClampedEdges) {
  const uint32_t rects = Allocate(16 * 40);
  for (uint32_t i = 0; i < 40; ++i) WriteWords(rects + 16 * i, {0, 0, 100 + i, 50});
  WriteWords(rects + 16 * 1, {0, 0, 9000, static_cast<uint32_t>(-5)});
  WriteWords(rects + 16 * 35, {0, 0, 7000, 7000});  // beyond the first 32
  struct Case {
    uint32_t count;
    uint32_t rects;
    uint32_t right, bottom;
  } cases[] = {{0, rects, 0, 0}, {3, 0, 0, 0}, {1, rects, 100, 50}, {40, rects, 8192, 50}};
  for (const Case& k : cases) {
    queued.clear();
    SetArgs({device, 0, k.count, k.rects});
    Observe(11);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].code, CommandCode::kBeginTiling);
    EXPECT_EQ(queued[0].tile_count, k.count);
    EXPECT_EQ(queued[0].tile_extent[0], k.right) << k.count;
    EXPECT_EQ(queued[0].tile_extent[1], k.bottom) << k.count;
  }
}

TEST_F(CaptureTest, QueryNeedsMeasuringAndASampleAddress) {
  struct Case {
    bool measured;
    std::vector<StateTracker::RegisterWrite> first, second;
    uint32_t address;  // 0: nothing queued
  } cases[] = {
      {false, {{0x2325, 0x100}}, {}, 0},
      {true, {}, {}, 0},
      {true, {{0x2325, 0x100}, {0x2325, 0x200}}, {}, 0x200},
      {true, {{0x2325, 0x100}}, {{0x2325, 0x300}}, 0x300},
  };
  for (const Case& k : cases) {
    queued.clear();
    occlusion_measured = k.measured;
    packets.registers = k.first;
    packets.predicated = k.second;
    SetArgs({0x40001000, 2});
    Observe(35);
    if (k.address == 0) {
      EXPECT_TRUE(queued.empty());
    } else {
      ASSERT_EQ(queued.size(), 1u);
      EXPECT_EQ(queued[0].code, CommandCode::kQuery);
      EXPECT_EQ(queued[0].query_address, k.address);
    }
  }
}

TEST_F(CaptureTest, PresentsWithTheSameSwapCounterGetConsecutiveNumbers) {
  present_with_swaps = true;
  last_swap_number = 10;
  const uint32_t front = Allocate(0x40);
  WriteWords(front + 0x1C, {1, 2, 3, 4, 5, 6});
  SetArgs({device, front});
  Observe(38);
  SetArgs({device, 0});
  Observe(38);
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0].swap_number, 11u);
  EXPECT_EQ(queued[1].swap_number, 12u);
  EXPECT_EQ(queued[0].has_fetch_constant, 1);
  EXPECT_EQ(queued[0].fetch_constant[0], 1u);
  EXPECT_EQ(queued[1].has_fetch_constant, 0);
}

TEST_F(CaptureTest, AFrameWithOneDrawCountsThreeCommands) {
  CaptureFrameEnd(0);
  queued.clear();
  SetArgs({device, 4, 0, 3});
  Observe(1, true);
  SetArgs({device, 0});
  Observe(38);
  CaptureFrameEnd(42);
  ASSERT_EQ(queued.size(), 3u);
  EXPECT_EQ(queued[2].code, CommandCode::kFrameEnd);
  EXPECT_EQ(queued[2].frame_number, 42u);
  EXPECT_EQ(queued[2].commands_in_frame, 3);
  active = false;
  CaptureFrameEnd(43);
  EXPECT_EQ(queued.size(), 3u);
}

TEST_F(CaptureTest, ViewCommandsCarryTheirPayload) {
  const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2};
  CaptureBeginView(matrix);
  CaptureBeginView(nullptr);
  CaptureEndViewGeometry();
  CaptureViewAspectMode(1);
  ASSERT_EQ(queued.size(), 4u);
  EXPECT_EQ(queued[0].code, CommandCode::kBeginView);
  EXPECT_EQ(queued[0].has_matrix, 1);
  EXPECT_EQ(queued[0].matrix[15], 2.0f);
  EXPECT_EQ(queued[1].has_matrix, 0);
  EXPECT_EQ(queued[2].code, CommandCode::kEndViewGeometry);
  EXPECT_EQ(queued[3].code, CommandCode::kViewAspectMode);
  EXPECT_EQ(queued[3].small_arg, 1);
}

}  // namespace
}  // namespace brevane::renderer
