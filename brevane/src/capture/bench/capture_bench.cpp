// The capture side of the renderer: the time a game's draw costs on its own thread, from the
// observed Direct3D call through the state tracker to the command record, against the same calls
// with the observer off.

#include <benchmark/benchmark.h>

#include <memory>

#include "capture/observer.h"
#include "capture/testing/synthetic_frame.h"
#include "kit/memory.h"
#include "kit/ppc/guest.h"
#include "kit/ppc/image_info.h"
#include "renderer/command_queue.h"
#include "renderer/renderer_state.h"

namespace {

constexpr int kDrawsPerFrame = 1000;

brevane::Profile BenchProfile() {
  brevane::Profile p{};
  p.device = {0x0, 0x8, 0x18, 31, 0x30, 0x400, 0x700, 0x1700, 0x2700};
  const brevane::RegisterBlock blocks[8] = {{0x2800, 0x2000, 16}, {0x284C, 0x2100, 21}, {0x28A0, 0x2180, 5},
                                            {0x28B4, 0x2200, 12}, {0x28E4, 0x2280, 21}, {0x2938, 0x2300, 38},
                                            {0x29D0, 0x2380, 8},  {0, 0, 0}};
  for (int i = 0; i < 8; ++i) p.register_blocks[i] = blocks[i];
  p.fields = {0x2A1C, 0x2A10, 0x2A3C, 0x2DA4, 0x300C, 0x3010, 0x3020, 0x3024,
              0x3078, 0x30E0, 0x310C, 0x3110, 0x311C, 0x3144, 0x3148, -1};
  p.objects = {0x1C, 0x18, 0x1C, 0x24, 18, 14, 3, 15, 0x18, 0x1C};
  return p;
}

struct GuestWorld {
  GuestWorld() {
    base = space.base();
    kit::runtime::ResetFunctionTable();
    kit::PPCImageInfo info{};
    info.code_base = 0x82080000;
    info.code_size = 0x004C0C54;
    info.image_base = 0x82000000;
    info.image_size = 0x01020000;
    info.function_mappings = kit::runtime::RegisteredFunctionTable().data();
    kit::runtime::InstallFunctionTable(base, info);
    ctx.r1.u64 = 0x7F000000;
  }
  kit::memory::GuestSpace space;
  uint8_t* base = nullptr;
  kit::PPCContext ctx{};
};

void Discard(brevane::Command*) {}

void RunFrames(benchmark::State& state, bool renderer_on) {
  static const brevane::Profile profile = BenchProfile();
  static const bool started = brevane::GlobalCommandQueue().Start(false, &Discard, nullptr);
  (void)started;
  GuestWorld world;
  brevane::renderer::profile = &profile;
  brevane::renderer::active = renderer_on;
  brevane::InstallConsumers(false, false, renderer_on,
                            renderer_on ? std::make_unique<brevane::StateTracker>(profile) : nullptr);
  brevane::testing::SyntheticFrame frame(world.ctx, world.base);
  const uint32_t target = frame.ColorSurface(1280, 720, 0);
  const uint32_t vs = frame.Shader(std::vector<uint32_t>(64, 0x12345678));
  const uint32_t ps = frame.Shader(std::vector<uint32_t>(32, 0x9ABCDEF0));
  const uint32_t texture = frame.Texture({2, 0x10000006, 0x0009E4FF, 0, 0, 0x200});
  frame.SetRenderTarget(0, target);
  frame.SetShaders(vs, ps);
  for (auto _ : state) {
    // Each frame starts its command buffer again, as the game's ring does.
    kit::StoreU32(world.base, frame.device() + 0x30, brevane::testing::SyntheticFrame::kCommandBuffer - 4);
    for (int i = 0; i < kDrawsPerFrame; ++i) {
      frame.SetVertexConstants(static_cast<uint32_t>(i % 64), {1, 2, 3, static_cast<float>(i)});
      frame.SetTexture(static_cast<uint32_t>(i % 8), texture);
      frame.DrawVertices(4, 0, 3);
    }
    frame.Present();
  }
  // Seconds per draw (shown in the benchmark's time units of the counter).
  state.counters["s_per_draw"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kDrawsPerFrame, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  brevane::InstallConsumers(false, false, false, nullptr);
  brevane::renderer::active = false;
}

void BM_DrawsWithObserverOff(benchmark::State& state) { RunFrames(state, false); }
void BM_DrawsCapturedForTheRenderer(benchmark::State& state) { RunFrames(state, true); }

BENCHMARK(BM_DrawsWithObserverOff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawsCapturedForTheRenderer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
