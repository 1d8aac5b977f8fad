// The executor on lavapipe with the validation layer: a synthetic frame of clears, draws into two
// EDRAM targets, a resolve that a later draw reads and a present, compared with its golden image
// inline and on the queue's own thread; then the single steps: register writes, clears of parts
// of targets, targets by screen shape and shadow maps, resolve rectangles, tiled passes, the
// frame end and its minute.

#include "executor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <vector>

#include "device/device_context.h"
#include "device/texture.h"
#include "device_fixture.h"
#include "kit/testing/log_capture.h"
#include "renderer/command_queue.h"
#include "synthetic_frame.h"

namespace brevane::renderer {
namespace {

using namespace testing;

constexpr uint32_t kScreenW = 64, kScreenH = 48;
constexpr uint32_t kTextureAddress = 0x100000, kFrontAddress = 0x200000;

// The tests' draw path: fills the rectangle that args[0-3] give (guest pixels) of colour target
// 0 with the command's colour, or draws into it the resolved texture at the guest address args[4].
class RectangleDrawPath : public DrawPathInterface {
 public:
  RectangleDrawPath(Executor*& executor, gfx::DeviceContext& context, int& draws)
      : executor_(executor), context_(context), draws_(draws) {}
  bool Draw(const DrawRequest& request) override {
    ++draws_;
    HostTarget* target = request.targets[0];
    if (!target) return false;
    const uint32_t* a = request.command.args;
    const BlitRect rect{int32_t(a[0] * target->scale_x), int32_t(a[1] * target->scale_y),
                        int32_t(a[2] * target->scale_x), int32_t(a[3] * target->scale_y)};
    if (a[4]) {
      ResolvedTexture* texture = executor_->resolved_textures().FindAt(a[4]);
      if (!texture || !texture->view_2d) return false;
      executor_->blitter().Blit(context_, texture->view_2d.get(), BlitKind::kScaled,
                                {0, 0, int32_t(texture->host_width), int32_t(texture->host_height)},
                                target->target_view, rect, {});
    } else {
      float color[4];
      std::memcpy(color, request.command.color, sizeof(color));
      executor_->blitter().FillColor(context_, target->target_view, rect, color);
    }
    return true;
  }

 private:
  Executor*& executor_;
  gfx::DeviceContext& context_;
  int& draws_;
};

class ExecutorTest : public gfx::testing::DeviceTest {
 protected:
  void SetUp() override {
    gfx::testing::DeviceTest::SetUp();
    if (HasFatalFailure()) return;
    Start({2.0f, 2.0f});
  }
  void Start(std::pair<float, float> scale, bool reduced_copies_native = false, bool shadows = false) {
    Executor::SetCurrent(nullptr);
    executor_.reset();
    ExecutorSettings settings;
    settings.screen_width = kScreenW;
    settings.screen_height = kScreenH;
    settings.render_scale = scale;
    settings.reduced_copies_native = reduced_copies_native;
    settings.shadow_maps_scaled = shadows;
    settings.shadow_scale = {4.0f, 4.0f};
    settings.make_draw_path = [this]() -> std::unique_ptr<DrawPathInterface> {
      if (fail_draw_path_) return nullptr;
      return std::make_unique<RectangleDrawPath>(raw_, context(), draws_);
    };
    settings.present = [this] {
      ++presents_;
      return 0.0;
    };
    settings.clock = [this] { return now_; };
    settings.present_with_swaps = with_swaps_;
    settings.wake = [this] { ++wakes_; };
    executor_ = std::make_unique<Executor>(device(), context(), settings);
    raw_ = executor_.get();
    ASSERT_TRUE(executor_->Initialize());
    output_ = MakeTarget(uint32_t(kScreenW * scale.first), uint32_t(kScreenH * scale.second));
    executor_->SetOutput(output_->GetDefaultView(gfx::TextureViewType::kRenderTarget), output_->desc().width,
                         output_->desc().height);
    Executor::SetCurrent(executor_.get());
  }
  // Executors made one after another each take a ring of frame-time queries.
  gfx::EngineCreateInfo CreateInfo() override {
    gfx::EngineCreateInfo info = gfx::testing::TestEngineInfo();
    info.query_pool_size = 512;
    return info;
  }
  void ReleaseObjects() override {
    Executor::SetCurrent(nullptr);
    executor_.reset();
    output_.reset();
  }

  // The synthetic frame, record by record.
  std::vector<Command> Frame() {
    const SurfaceDesc a = Surface(0, kScreenW, kScreenH);
    const SurfaceDesc depth = Surface(100, kScreenW, kScreenH, 0, true);
    const SurfaceDesc b = Surface(200, 32, 32);
    std::vector<Command> frame(11);
    ClearColor(frame[0], a, {0.0f, 0.0f, 0.25f, 1.0f});
    ClearDepth(frame[1], depth, 1.0f, 0);
    ClearColor(frame[2], b, {0.0f, 0.5f, 0.0f, 1.0f});
    Draw(frame[3], b, nullptr, {8, 8, 16, 16}, {1.0f, 0.0f, 0.0f, 1.0f});
    Resolve(frame[4], b, kTextureAddress, 32, 32);
    Draw(frame[5], a, &depth, {4, 4, 24, 24}, {1.0f, 1.0f, 0.0f, 1.0f});
    Draw(frame[6], a, nullptr, {34, 6, 24, 24}, {}, kTextureAddress);
    ClearColorRect(frame[7], a, {1.0f, 1.0f, 1.0f, 1.0f}, {40, 36, 60, 44});
    Resolve(frame[8], a, kFrontAddress, kScreenW, kScreenH);
    Present(frame[9], kFrontAddress, kScreenW, kScreenH);
    FrameEnd(frame[10], 1);
    return frame;
  }

  // Without a resolve at the front buffer's address the output is opaque black.
  void ExpectGoldenOutputIsBlackWithFrontBufferMissing() {
    const std::vector<uint8_t> rgba = ReadBack(*output_);
    for (size_t i = 0; i < rgba.size(); i += 4) ASSERT_EQ(rgba[i + 3], 255u);
    EXPECT_EQ(std::count(rgba.begin(), rgba.end(), uint8_t(0)), std::ptrdiff_t(rgba.size() / 4 * 3));
  }
  void ExpectGoldenOutput() {
    const std::vector<uint8_t> rgba = ReadBack(*output_);
    EXPECT_TRUE(gfx::testing::MatchesGolden(rgba, output_->desc().width, output_->desc().height,
                                            "synthetic_frame.png", 0));
  }

  std::unique_ptr<Executor> executor_;
  Executor* raw_ = nullptr;
  std::shared_ptr<gfx::Texture> output_;
  int draws_ = 0;
  int presents_ = 0;
  bool fail_draw_path_ = false;
  bool with_swaps_ = false;
  int wakes_ = 0;
  std::chrono::steady_clock::time_point now_{std::chrono::seconds(100)};
};

TEST_F(ExecutorTest, ASyntheticFrameExecutedInlineMatchesItsGoldenImage) {
  for (Command& command : Frame()) ExecuteCommand(&command);
  EXPECT_EQ(draws_, 3);
  EXPECT_EQ(presents_, 1);
  EXPECT_EQ(executor_->frame_ends(), 1u);
  EXPECT_EQ(executor_->render_targets().count(), 3u);
  EXPECT_EQ(executor_->resolved_textures().count(), 2u);
  ExpectGoldenOutput();
}

TEST_F(ExecutorTest, ASyntheticFrameExecutedOnTheQueuesThreadMatchesItsGoldenImage) {
  CommandQueue queue;
  ASSERT_TRUE(queue.Start(true, ExecuteCommand, nullptr));
  for (const Command& source : Frame()) {
    Command& command = queue.Reserve();
    command = source;
    queue.Commit();
  }
  queue.WaitUntilDone();
  queue.Stop();
  EXPECT_EQ(presents_, 1);
  ExpectGoldenOutput();
}

class SwapExecutorTest : public ExecutorTest {
 protected:
  void SetUp() override {
    with_swaps_ = true;
    ExecutorTest::SetUp();
  }
  void PresentForSwap(uint64_t swap) {
    Command present;
    Present(present, kFrontAddress, kScreenW, kScreenH);
    present.swap_number = swap;
    ExecuteCommand(&present);
  }
};

TEST_F(SwapExecutorTest, TheNewestFrameWhoseSwapExecutedIsShownAndOlderOnesAreSkipped) {
  PresentForSwap(10);
  PresentForSwap(11);
  EXPECT_EQ(executor_->pending_frames(), 2u);
  EXPECT_EQ(presents_, 0);
  EXPECT_EQ(executor_->next_due_swap(), 10u);
  executor_->OnSwapExecuted(11);
  executor_->ShowDueFrames(false);
  EXPECT_EQ(presents_, 1);
  EXPECT_EQ(executor_->pending_frames(), 0u);
  EXPECT_EQ(executor_->swap_outcomes().at_swap, 1u);
  EXPECT_EQ(executor_->swap_outcomes().skipped, 1u);
  EXPECT_EQ(executor_->next_due_swap(), 0u);
}

TEST_F(SwapExecutorTest, TwoWaitingFramesLetAPresentShowTheOlderBeforeItsSwap) {
  PresentForSwap(10);
  PresentForSwap(11);
  executor_->OnSwapExecuted(9);
  now_ += std::chrono::milliseconds(50);
  executor_->ShowDueFrames(false);
  EXPECT_EQ(presents_, 0);
  executor_->ShowDueFrames(true);
  EXPECT_EQ(presents_, 1);
  EXPECT_EQ(executor_->swap_outcomes().before_swap, 1u);
  EXPECT_EQ(executor_->pending_frames(), 1u);
  EXPECT_EQ(executor_->next_due_swap(), 11u);
  // A frame that waited more than 100 ms for its swap is shown anyway.
  now_ += std::chrono::milliseconds(60);
  executor_->ShowDueFrames(false);
  EXPECT_EQ(executor_->swap_outcomes().after_waiting, 1u);
  EXPECT_EQ(executor_->pending_frames(), 0u);
}

TEST_F(SwapExecutorTest, AnExecutedSwapWakesTheRendererOnlyWhenAFrameIsDue) {
  PresentForSwap(10);
  executor_->OnSwapExecuted(9);
  EXPECT_EQ(wakes_, 0);
  executor_->OnSwapExecuted(10);
  EXPECT_EQ(wakes_, 1);
  // The next command shows it first.
  Command nothing;
  ExecuteCommand(&nothing);
  EXPECT_EQ(presents_, 1);
  ExpectGoldenOutputIsBlackWithFrontBufferMissing();
}

TEST_F(ExecutorTest, RegisterWritesReachTheRegisterFileBeforeTheCommandRuns) {
  Command command;
  command.code = CommandCode::kNone;
  command.register_writes = RegisterRun(0x2200, {7, 8, 9});
  ExecuteCommand(&command);
  EXPECT_EQ(executor_->register_file()[0x2200], 7u);
  EXPECT_EQ(executor_->register_file()[0x2202], 9u);
}

TEST_F(ExecutorTest, APartialClearIsDrawnAndAWholeOneClearsOnTheDevice) {
  Start({1.0f, 1.0f});
  const SurfaceDesc surface = Surface(0, 100, 100);
  HostTarget* target = executor_->TargetFor(surface, 0);
  ASSERT_NE(target, nullptr);
  const float black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
  executor_->ClearColorRect(target, {0, 0, 100, 100}, black);
  executor_->ClearColorRect(target, {-8, -8, 16, 16}, white);  // left and top -8, right and bottom 8
  const uint64_t ordinal = executor_->draw_ordinal();
  EXPECT_EQ(target->last_written, ordinal);
  const std::vector<uint8_t> rgba = ReadBack(*target->texture);
  auto pixel = [&](uint32_t x, uint32_t y) { return rgba[(y * 100 + x) * 4]; };
  EXPECT_EQ(pixel(0, 0), 255);
  EXPECT_EQ(pixel(7, 7), 255);
  EXPECT_EQ(pixel(8, 7), 0);
  EXPECT_EQ(pixel(7, 8), 0);
}

TEST_F(ExecutorTest, RectanglesAndPointsAtTheIntegersEndsAreKeptInRange) {
  Start({1.0f, 1.0f});
  const SurfaceDesc surface = Surface(0, 16, 16);
  Command clear;
  ClearColorRect(clear, surface, {1.0f, 1.0f, 1.0f, 1.0f}, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
  ExecuteCommand(&clear);  // the whole target
  EXPECT_EQ(ReadBack(*executor_->TargetFor(surface, 0)->texture)[0], 255);
  Command resolve;
  Resolve(resolve, surface, kTextureAddress, 16, 16);
  resolve.has_source_rect = 1;
  const int32_t rect[4] = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  std::memcpy(resolve.source_rect, rect, sizeof(rect));
  resolve.has_dest_point = 1;
  resolve.dest_point[0] = INT32_MIN;
  resolve.dest_point[1] = INT32_MAX;
  ExecuteCommand(&resolve);
  EXPECT_EQ(executor_->frame_counters().resolves, 1u);
}

TEST_F(ExecutorTest, DepthWordsWrittenThroughAColourSurfaceReachTheDepthSurfaceAtItsBase) {
  Start({1.0f, 1.0f});
  kit::testing::LogCapture log("core");
  // The game writes depth 0.5 (0x800000 in the top three bytes) as k_8_8_8_8 words at base 40.
  const SurfaceDesc words = Surface(40, 160, 16);  // two 80-pixel EDRAM tiles wide
  const SurfaceDesc depth = Surface(40, 160, 16, 0, true);
  Command clear;
  ClearColor(clear, words, {0.0f, 0.0f, 0.0f, 128.0f / 255.0f});
  ExecuteCommand(&clear);
  // The first 40 pixels hold depth 0.25 (0x400000): read by the second half of the first tile.
  ClearColorRect(clear, words, {0.0f, 0.0f, 0.0f, 64.0f / 255.0f}, {0, 0, 40, 16});
  ExecuteCommand(&clear);
  Command draw;
  Draw(draw, Surface(0, 8, 8), &depth, {0, 0, 1, 1}, {1, 1, 1, 1});
  ExecuteCommand(&draw);
  EXPECT_TRUE(log.Contains("[brevane] the 160x16 depth at EDRAM base 40 takes the words a 160x16 k_8_8_8_8 color "
                           "target drawn at the same base wrote: the words' depth, tile halves swapped (D113)"));
  // A depth resolve shows what the depth target holds now.
  Command resolve;
  Resolve(resolve, depth, kTextureAddress, 160, 16, 36);  // k_32_FLOAT
  ExecuteCommand(&resolve);
  ResolvedTexture* resolved = executor_->resolved_textures().FindAt(kTextureAddress);
  ASSERT_NE(resolved, nullptr);
  const std::vector<uint8_t> bytes = ReadBack(*resolved->texture);
  float value = 0;
  for (uint32_t x : {0u, 39u, 40u, 79u, 80u, 159u}) {
    std::memcpy(&value, bytes.data() + (5 * 160 + x) * 4, 4);
    EXPECT_NEAR(value, x >= 40 && x < 80 ? 0.25 : 0.5, 1e-4) << x;
  }
}

TEST_F(ExecutorTest, ADepthResolveReadAsWordsAlsoWritesItsPackedWords) {
  Start({1.0f, 1.0f});
  const SurfaceDesc depth = Surface(60, 16, 16, 0, true);
  Command clear;
  ClearDepth(clear, depth, 0.5f, 0x5A);
  ExecuteCommand(&clear);
  Command resolve;
  Resolve(resolve, depth, kTextureAddress, 16, 16, 22);  // k_24_8
  ExecuteCommand(&resolve);
  ResolvedTexture* resolved = executor_->resolved_textures().FindAt(kTextureAddress);
  ASSERT_NE(resolved, nullptr);
  EXPECT_FALSE(resolved->words_written);
  resolved->read_as_words = true;  // a draw fetched it as k_8_8_8_8
  ExecuteCommand(&resolve);
  ASSERT_TRUE(resolved->words_written);
  const std::vector<uint8_t> bytes = ReadBack(*resolved->packed);
  EXPECT_EQ(bytes[0], 0x5A);  // stencil
  const uint32_t d24 = bytes[1] | bytes[2] << 8 | bytes[3] << 16;
  EXPECT_NEAR(double(d24), 0.5 * 16777215.0, 2.0);
}

TEST_F(ExecutorTest, ScreenFractionsGetNativeTargetsAndTheFullScreenDoesNot) {
  // 1280x720 would be the console's screen; here 64x48 with fractions 32x24 (m = 2) and
  // 21x16 (m = 3, |21 x 3 - 64| = 1 < 3); 30x24 is none.
  Start({2.0f, 2.0f}, true);
  EXPECT_TRUE(executor_->TargetFor(Surface(0, 32, 24), 0)->native);
  EXPECT_TRUE(executor_->TargetFor(Surface(10, 21, 16), 0)->native);
  EXPECT_FALSE(executor_->TargetFor(Surface(20, 30, 24), 0)->native);
  EXPECT_FALSE(executor_->TargetFor(Surface(30, kScreenW, kScreenH), 0)->native);
}

TEST_F(ExecutorTest, ADepthSurfaceDrawnWithoutColourBecomesAShadowMapForGood) {
  Start({1.0f, 1.0f}, false, true);
  kit::testing::LogCapture log("core");
  const SurfaceDesc shadow = Surface(300, 32, 32, 0, true);
  EXPECT_FALSE(executor_->TargetFor(shadow, 0)->shadow);  // a clear first: a normal target
  EXPECT_FALSE(executor_->TargetFor(shadow, 2)->shadow);  // drawn with colour: stays normal
  HostTarget* map = executor_->TargetFor(shadow, 1);
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(map->shadow);
  EXPECT_EQ(map->host_width, 128u);
  EXPECT_TRUE(log.Contains("[brevane] shadow map: the 32x32 depth surface at EDRAM base 300 (pitch 32), drawn with no "
                           "color target, at the shadow scale 4.0000 (D92)"));
  EXPECT_EQ(executor_->TargetFor(shadow, 0), map);  // a clear now clears the shadow map
}

TEST_F(ExecutorTest, OffscreenStreaksGrowWithinFourFramesAndRestartAfterALongerGap) {
  HostTarget* target = executor_->TargetFor(Surface(0, 16, 16), 0);
  Command end;
  int frame = 0;
  auto advance = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      FrameEnd(end, uint32_t(++frame));
      ExecuteCommand(&end);
    }
  };
  executor_->NoteOffscreenUse(*target);
  executor_->NoteOffscreenUse(*target);  // the same frame: unchanged
  EXPECT_EQ(target->offscreen_streak, 1u);
  for (int i = 0; i < 16; ++i) {
    advance(2);
    executor_->NoteOffscreenUse(*target);
  }
  EXPECT_EQ(target->offscreen_streak, 17u);
  advance(5);
  executor_->NoteOffscreenUse(*target);
  EXPECT_EQ(target->offscreen_streak, 1u);
}

TEST_F(ExecutorTest, AResolveCopiesTheOverlapOfSourceRectangleSourceAndDestination) {
  Start({1.0f, 1.0f});
  const SurfaceDesc source = Surface(0, 128, 128);
  Command clear;
  ClearColor(clear, source, {1.0f, 0.0f, 0.0f, 1.0f});
  ExecuteCommand(&clear);
  Command resolve;
  Resolve(resolve, source, kTextureAddress, 64, 64);
  resolve.has_source_rect = 1;
  const int32_t rect[4] = {100, 100, 150, 150};
  std::memcpy(resolve.source_rect, rect, sizeof(rect));
  resolve.has_dest_point = 1;
  resolve.dest_point[0] = resolve.dest_point[1] = 32;
  ExecuteCommand(&resolve);
  ResolvedTexture* texture = executor_->resolved_textures().FindAt(kTextureAddress);
  ASSERT_NE(texture, nullptr);
  const std::vector<uint8_t> rgba = ReadBack(*texture->texture);
  uint32_t red = 0;
  for (uint32_t y = 0; y < 64; ++y) {
    for (uint32_t x = 0; x < 64; ++x) {
      const bool inside = x >= 32 && x < 60 && y >= 32 && y < 60;  // 28x28
      red += rgba[(y * 64 + x) * 4] == 255;
      ASSERT_EQ(rgba[(y * 64 + x) * 4], inside ? 255 : 0) << x << "," << y;
    }
  }
  EXPECT_EQ(red, 28u * 28u);
}

TEST_F(ExecutorTest, AResolveOfMipOneIsSkippedButItsClearStillClears) {
  Start({1.0f, 1.0f});
  const SurfaceDesc source = Surface(0, 16, 16);
  Command clear;
  ClearColor(clear, source, {1.0f, 1.0f, 1.0f, 1.0f});
  ExecuteCommand(&clear);
  Command resolve;
  Resolve(resolve, source, kTextureAddress, 16, 16);
  resolve.args[5] = 1;
  resolve.args[1] |= 1u << 8;  // clear the colour target afterwards
  resolve.has_color = 1;       // to zero
  ExecuteCommand(&resolve);
  EXPECT_EQ(executor_->frame_counters().resolves_skipped, 1u);
  EXPECT_EQ(executor_->resolved_textures().count(), 0u);
  const std::vector<uint8_t> rgba = ReadBack(*executor_->TargetFor(source, 0)->texture);
  EXPECT_EQ(rgba[0], 0);
}

TEST_F(ExecutorTest, TheExponentBiasScalesTheResolvedColour) {
  Start({1.0f, 1.0f});
  const SurfaceDesc source = Surface(0, 4, 4, 7);  // k_16_16_16_16_FLOAT holds values above 1
  struct Case {
    uint32_t bias;
    float scale;
  };
  for (const Case& c : {Case{0x3F, 0.5f}, Case{0x01, 2.0f}}) {
    Command clear;
    ClearColor(clear, source, {0.25f, 0.25f, 0.25f, 1.0f});
    ExecuteCommand(&clear);
    Command resolve;
    Resolve(resolve, source, kTextureAddress + c.bias * 0x1000, 4, 4, 32);  // k_16_16_16_16_FLOAT
    resolve.copy_dest_info = c.bias << 16;
    ExecuteCommand(&resolve);
    ResolvedTexture* texture = executor_->resolved_textures().FindAt(kTextureAddress + c.bias * 0x1000);
    ASSERT_NE(texture, nullptr);
    const std::vector<uint8_t> bytes = ReadBack(*texture->texture);
    uint16_t half = 0;
    std::memcpy(&half, bytes.data(), 2);
    const float expected = 0.25f * c.scale;
    const uint16_t expected_half = expected == 0.125f ? 0x3000 : 0x3800;  // 0.125 and 0.5
    EXPECT_EQ(half, expected_half) << c.bias;
  }
}

TEST_F(ExecutorTest, ATiledPassRaisesSurfacesAndLogsANewSizeOnce) {
  kit::testing::LogCapture log("core");
  Command begin;
  begin.code = CommandCode::kBeginTiling;
  begin.tile_count = 3;
  begin.tile_extent[0] = 64;
  begin.tile_extent[1] = 48;
  ExecuteCommand(&begin);
  EXPECT_EQ(executor_->TargetFor(Surface(0, 64, 16), 0)->guest_height, 48u);
  Command end;
  end.code = CommandCode::kEndTiling;
  ExecuteCommand(&end);
  EXPECT_FALSE(executor_->in_tiled_pass());
  ExecuteCommand(&begin);
  ExecuteCommand(&end);
  begin.tile_extent[1] = 32;
  ExecuteCommand(&begin);
  uint32_t lines = 0;
  for (const std::string& line : log.Lines()) lines += line.find("a tiled pass of 3 tiles") != std::string::npos;
  EXPECT_EQ(lines, 2u);
}

TEST_F(ExecutorTest, AFailedDrawPathSetUpSkipsEveryLaterDrawSilently) {
  fail_draw_path_ = true;
  kit::testing::LogCapture log("core");
  Command draw;
  Draw(draw, Surface(0, 16, 16), nullptr, {0, 0, 4, 4}, {1, 1, 1, 1});
  ExecuteCommand(&draw);
  EXPECT_TRUE(executor_->draw_path_failed());
  const size_t lines = log.Lines().size();
  ExecuteCommand(&draw);
  EXPECT_EQ(log.Lines().size(), lines);
  EXPECT_EQ(draws_, 0);
}

TEST_F(ExecutorTest, StatisticsAreWrittenAtTheFirstFrameEndAndEvery600th) {
  kit::testing::LogCapture log("core");
  Command end;
  uint32_t blocks = 0;
  for (uint32_t frame = 1; frame <= 1200; ++frame) {
    FrameEnd(end, frame);
    ExecuteCommand(&end);
  }
  for (const std::string& line : log.Lines()) blocks += line.find("clears,") != std::string::npos;
  EXPECT_EQ(blocks, 3u);
  EXPECT_TRUE(log.Contains("[brevane] renderer: frame 600: 0 clears, 0 resolves (0 skipped)"));
}

TEST_F(ExecutorTest, AMinuteIsCountedInFramesAtTheMeasuredRate) {
  EXPECT_EQ(executor_->MinuteInFrames(), 3600u);
  struct Case {
    int64_t interval_us;
    uint64_t minute;
  };
  for (const Case& c : {Case{8333, 7200}, Case{33333, 3600}}) {
    Start({1.0f, 1.0f});
    Command present;
    present.code = CommandCode::kPresent;
    for (int i = 0; i < 10; ++i) {
      now_ += std::chrono::microseconds(c.interval_us);
      ExecuteCommand(&present);
    }
    EXPECT_NEAR(double(executor_->MinuteInFrames()), double(c.minute), 2.0) << c.interval_us;
  }
}

TEST_F(ExecutorTest, AnEmptyWindowEndsTheFrameWithoutAPresent) {
  ExecutorSettings settings;
  settings.screen_width = kScreenW;
  settings.screen_height = kScreenH;
  int ended = 0;
  settings.fit_output = [] { return false; };
  settings.end_frame_without_present = [&ended] {
    ++ended;
    return 0.0;
  };
  settings.present = [this] {
    ++presents_;
    return 0.0;
  };
  Executor executor(device(), context(), settings);
  ASSERT_TRUE(executor.Initialize());
  Command present;
  Present(present, kFrontAddress, kScreenW, kScreenH);
  executor.Execute(present);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(presents_, 0);
}

TEST_F(ExecutorTest, ViewCommandsOpenAndCloseTheViewAndKeepTheLastMatrix) {
  Command view;
  view.code = CommandCode::kBeginView;
  view.has_matrix = 1;
  view.matrix[5] = 3.0f;
  ExecuteCommand(&view);
  EXPECT_TRUE(executor_->view_open());
  view.has_matrix = 0;
  view.matrix[5] = 9.0f;
  ExecuteCommand(&view);
  EXPECT_FALSE(executor_->view_open());
  EXPECT_EQ(executor_->view_matrix()[5], 3.0f);
  Command aspect;
  aspect.code = CommandCode::kViewAspectMode;
  aspect.small_arg = 1;
  ExecuteCommand(&aspect);
  EXPECT_TRUE(executor_->view_aspect());
}

}  // namespace
}  // namespace brevane::renderer
