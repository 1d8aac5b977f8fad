// A frame of many draws executed from command records (register writes applied, targets found
// by surface, the draw path called) against the same draws recorded straight into the graphics
// layer, in the same run, with the ratio per draw printed at the end. The draw path fills a small
// rectangle per draw, so the figure is the executor's own cost per draw.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "blitter.h"
#include "device/device_context.h"
#include "device/render_device.h"
#include "device/texture.h"
#include "executor.h"
#include "ratio_main.h"
#include "state/state_tracker.h"

namespace brevane::renderer {
namespace {

constexpr int kDraws = 2000;

class FillPath : public DrawPathInterface {
 public:
  FillPath(Blitter& blitter, gfx::DeviceContext& context) : blitter_(blitter), context_(context) {}
  bool Draw(const DrawRequest& request) override {
    if (!request.targets[0]) return false;
    float color[4];
    std::memcpy(color, request.command.color, sizeof(color));
    const uint32_t* a = request.command.args;
    blitter_.FillColor(context_, request.targets[0]->target_view, {int32_t(a[0]), int32_t(a[1]), 2, 2}, color);
    return true;
  }

 private:
  Blitter& blitter_;
  gfx::DeviceContext& context_;
};

struct Bench {
  std::shared_ptr<gfx::RenderDevice> device;
  std::unique_ptr<Executor> executor;
  std::vector<Command> frame;

  Bench() {
    setenv("VK_DRIVER_FILES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 0);
    gfx::EngineCreateInfo info;
    info.features.dynamic_rendering = gfx::FeatureState::kEnabled;
    info.dynamic_heap_size = 64ull << 20;
    device = gfx::RenderDevice::Create(info);
    if (!device) std::abort();
    ExecutorSettings settings;
    settings.screen_width = 64;
    settings.screen_height = 64;
    settings.make_draw_path = [this]() -> std::unique_ptr<DrawPathInterface> {
      return std::make_unique<FillPath>(executor->blitter(), *device->immediate_context());
    };
    executor = std::make_unique<Executor>(*device, *device->immediate_context(), settings);
    if (!executor->Initialize()) std::abort();
    // Draws into two EDRAM targets in turn, each with a few register writes as the game's would.
    for (int i = 0; i < kDraws; ++i) {
      Command draw;
      draw.code = CommandCode::kDraw;
      draw.surfaces[0].guest_address = 0x40001000u + uint32_t(i % 2) * 0x100;
      draw.surfaces[0].surface_info = 64;
      draw.surfaces[0].color_depth_info = uint32_t(i % 2) * 300;
      draw.surfaces[0].width = draw.surfaces[0].height = 64;
      draw.args[0] = uint32_t(i % 31) * 2;
      draw.args[1] = uint32_t(i / 31 % 31) * 2;
      const float color[4] = {float(i % 7) / 7, 0.5f, 1.0f, 1.0f};
      std::memcpy(draw.color, color, sizeof(color));
      draw.has_color = 1;
      draw.register_writes = {8u | (kRunHostOrder << 24), 0x4000, 1, 2, 3, 4, 5, 6, 7, uint32_t(i)};
      frame.push_back(draw);
    }
  }
};

Bench& GetBench() {
  static Bench bench;
  return bench;
}

void BM_ExecutedDraws(benchmark::State& state) {
  Bench& bench = GetBench();
  Executor::SetCurrent(bench.executor.get());
  for (auto _ : state) {
    for (Command& command : bench.frame) ExecuteCommand(&command);
    bench.device->immediate_context()->WaitForIdle();
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
}

void BM_DirectDraws(benchmark::State& state) {
  Bench& bench = GetBench();
  // The same fills, straight into the two targets the executor made.
  HostTarget* targets[2] = {bench.executor->TargetFor(bench.frame[0].surfaces[0], 0),
                            bench.executor->TargetFor(bench.frame[1].surfaces[0], 0)};
  gfx::DeviceContext& context = *bench.device->immediate_context();
  for (auto _ : state) {
    for (int i = 0; i < kDraws; ++i) {
      const Command& draw = bench.frame[size_t(i)];
      float color[4];
      std::memcpy(color, draw.color, sizeof(color));
      bench.executor->blitter().FillColor(context, targets[i % 2]->target_view,
                                          {int32_t(draw.args[0]), int32_t(draw.args[1]), 2, 2}, color);
    }
    context.WaitForIdle();
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
}

BENCHMARK(BM_ExecutedDraws)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectDraws)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brevane::renderer

int main(int argc, char** argv) {
  return kit::bench::RunAndPrintRatios(argc, argv, {{"BM_ExecutedDraws", "BM_DirectDraws"}});
}
