// The renderer's start: decides once per run whether the native renderer draws the game, and if
// so builds the device, the render scale, the executor and the command queue with or without the
// renderer's own thread.

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "device/device.h"
#include "executor.h"
#include "kit/cvar.h"
#include "kit/logging.h"
#include "kit/system/gpu_plugin.h"
#include "kit/ui/window.h"
#include "render_scale.h"
#include "renderer/command_queue.h"
#include "renderer/renderer_state.h"
#include "renderer_config.h"
#include "state/state_tracker.h"

namespace brevane::renderer {
namespace {

std::unique_ptr<Executor> executor;

gfx::NativeWindow NativeWindowOf(kit::ui::Window* game_window) {
  gfx::NativeWindow native;
  if (!game_window || !game_window->sdl_window()) return native;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(game_window->sdl_window(), &info) || info.subsystem != SDL_SYSWM_X11) return native;
  native.display = info.info.x11.display;
  native.window = uint64_t(info.info.x11.window);
  return native;
}

// The command processor executed a guest swap.
void SwapCallback(void*, uint64_t executed) {
  executed_swaps = executed;
  if (executor) executor->OnSwapExecuted(executed);
}

void ShowDueFramesWhenIdle() {
  if (executor) executor->ShowDueFrames(false);
}

}  // namespace

bool Initialize(const Profile& title_profile, kit::system::IGraphicsSystem* graphics, kit::ui::Window* game_window,
                const std::filesystem::path& cache_folder) {
  profile = &title_profile;
  cache_root = cache_folder;
  if (!*config::Enabled()) return false;
  if (!DeviceLayoutComplete(title_profile.device, "renderer")) return false;
  const ObjectLayout& objects = title_profile.objects;
  if (objects.texture_fetch_constant == -1 || objects.surface_info == -1 || objects.surface_color_depth_info == -1 ||
      objects.surface_size == -1 || objects.width_bits == 0 || objects.height_bits == 0) {
    KIT_LOG_CORE(spdlog::level::warn,
                 "[brevane] renderer: the profile's object layout lacks the texture or surface fields; off");
    return false;
  }
  const gfx::NativeWindow native = NativeWindowOf(game_window);
  if (!native || !graphics) {
    KIT_LOG_CORE(spdlog::level::err, "[brevane] renderer: needs the graphics system and the game's window; off");
    return false;
  }
  game_window->SetPresenter(nullptr);
  auto holder = std::make_unique<Device>();
  auto fail = [&](const char* reason) {
    executor.reset();
    holder.reset();
    game_window->SetPresenter(graphics->presenter());
    KIT_LOG_CORE(spdlog::level::err, "[brevane] renderer: {}; the Xenos path draws", reason);
    return false;
  };
  if (!holder->Create(&native, config::Antialiasing()->rfind("fsr", 0) == 0, 0)) return fail("no host device");
  if (!graphics->SetHostRendering(false)) {
    return fail("the graphics system cannot turn host rendering off (SDK patch missing?)");
  }
  if (kit::cvar::QueryBool("store_shaders") && kit::cvar::SetFlagByName("store_shaders", "false")) {
    KIT_LOG_CORE(spdlog::level::info,
                 "[brevane] store_shaders set to false: the SDK's shader storage is for the Xenos path");
  }

  gfx::RenderDevice& render_device = *holder->render_device;
  const uint32_t max_texture = render_device.adapter().limits.maxImageDimension2D;
  RenderScaleInput input;
  input.game_width = std::max(1u, title_profile.output_width);
  input.game_height = std::max(1u, title_profile.output_height);
  if (holder->swap_chain) {
    input.output_width = holder->swap_chain->desc().width;
    input.output_height = holder->swap_chain->desc().height;
  }
  input.aspect_setting = *config::Aspect();
  input.hooks_widen_cameras = title_profile.hooks_widen_cameras != 0;
  input.fill_screen = *config::FillScreen();
  input.max_texture_size = max_texture;
  input.resolution_scale = *config::ResolutionScale();
  const RenderScale scale = ComputeRenderScale(input);
  fill_factor = scale.fill_factor;
  KIT_LOG_CORE(spdlog::level::info,
               "[brevane] render scale {:.4f} x {:.4f} ({}{}): the game's {}x{} rendered at {}x{}, for a {}x{} output",
               scale.x, scale.y, *config::ResolutionScale() > 0 ? "brevane_resolution_scale" : "from the output",
               scale.filling ? fmt::format(", filling it: the game's cameras widened by {:.4f}", fill_factor) : "",
               input.game_width, input.game_height,
               std::max(1.0, std::floor(scale.x * input.game_width + 0.5)),
               std::max(1.0, std::floor(scale.y * input.game_height + 0.5)), input.output_width, input.output_height);

  ExecutorSettings settings;
  settings.screen_width = input.game_width;
  settings.screen_height = input.game_height;
  settings.render_scale = {scale.x, scale.y};
  const double shadow = ComputeShadowScale(*config::ShadowScale(), max_texture, scale);
  if (shadow > 0) {
    settings.shadow_maps_scaled = true;
    settings.shadow_scale = {float(shadow), float(shadow)};
    const int mapped = int(std::max(1.0, std::floor(1024 * float(shadow) + 0.5)));
    KIT_LOG_CORE(spdlog::level::info,
                 "[brevane] shadow maps at scale {:.4f} (brevane_shadow_scale; the render scale is {:.4f} x {:.4f}): a "
                 "1024x1024 map is {}x{} on the host",
                 shadow, scale.x, scale.y, mapped, mapped);
  }
  settings.keep_7e3_alpha = title_profile.keep_float_resolve_alpha && *config::Float7e3FullAlpha();
  if (settings.keep_7e3_alpha) {
    KIT_LOG_CORE(spdlog::level::info,
                 "[brevane] resolves of 2_10_10_10_FLOAT targets keep their alpha at the host's precision (D137)");
  }
  settings.reduced_copies_native = title_profile.reduced_copies_at_game_resolution &&
                                   *config::UnscaledScreenFractions() && !(scale.x == 1.0f && scale.y == 1.0f);
  if (settings.reduced_copies_native) {
    const uint32_t w = title_profile.output_width, h = title_profile.output_height;
    KIT_LOG_CORE(spdlog::level::info,
                 "[brevane] reduced copies of the screen at the game's resolution (D127): the surfaces of the {}x{} "
                 "output divided by a whole number ({}x{}, {}x{}...) and the textures resolved through them at scale 1",
                 w, h, w / 2, h / 2, w / 4, h / 4);
  }
  settings.resolved_memory_budget = config::ResolvedMemoryBudgetBytes();
  occlusion_measured = false;
  KIT_LOG_CORE(spdlog::level::warn, "[brevane] occlusion queries not measured (SDK patch 0003 missing, or no device "
                                    "support)");
  Device* device_holder = holder.get();
  settings.acquire_output = [device_holder] {
    ExecutorSettings::Output output;
    if (!device_holder->swap_chain) return output;
    output.view = device_holder->swap_chain->GetCurrentBackBufferRTV();
    output.width = device_holder->swap_chain->desc().width;
    output.height = device_holder->swap_chain->desc().height;
    return output;
  };
  settings.present = [device_holder] { return device_holder->Present(); };
  settings.wake = [] { GlobalCommandQueue().Wake(); };
  settings.fit_output = [device_holder] { return device_holder->FitSwapChainToWindow(); };
  settings.end_frame_without_present = [device_holder] { return device_holder->EndFrameWithoutPresent(); };
  executor = std::make_unique<Executor>(render_device, *holder->context, std::move(settings));
  if (!executor->Initialize()) return fail("no host device");

  device = std::move(holder);
  window = game_window;
  Executor::SetCurrent(executor.get());

  bool threaded = *config::Thread();
  if (threaded && !graphics->SetSignalGate([](void*) {}, nullptr)) {
    KIT_LOG_CORE(spdlog::level::warn,
                 "[brevane] the command processor has no signal gate (SDK patch 0006 missing): the renderer runs on "
                 "the game's render thread");
    threaded = false;
  }
  graphics_system = graphics;
  present_with_swaps = false;
  if (threaded && *config::PresentWithSwaps()) {
    uint64_t issued = 0, executed = 0;
    if (graphics->GetSwapCounters(&issued, &executed)) {
      present_with_swaps = true;
      last_swap_number = issued;
      executed_swaps = executed;
      executor->OnSwapExecuted(executed);
    } else {
      KIT_LOG_CORE(spdlog::level::warn,
                   "[brevane] the command processor does not count the guest's swaps (SDK patch 0008 missing): frames "
                   "are shown when the game calls Present");
    }
  } else if (!threaded && *config::PresentWithSwaps()) {
    KIT_LOG_CORE(spdlog::level::warn,
                 "[brevane] brevane_present_with_swaps needs the renderer's own thread: frames are shown when the game "
                 "calls Present");
  }
  executor->SetPresentWithSwaps(present_with_swaps);
  CommandQueue& queue = GlobalCommandQueue();
  queue.Start(threaded, ExecuteCommand, present_with_swaps ? ShowDueFramesWhenIdle : nullptr);
  // The command processor goes on past a signal only when every command queued before it ran.
  if (threaded) graphics->SetSignalGate([](void*) { GlobalCommandQueue().WaitUntilDone(); }, nullptr);
  if (present_with_swaps) graphics->SetSwapCallback(SwapCallback, nullptr);
  active = true;
  // At exit: the queue's consumer stops first, then the executor goes, then the device it draws on.
  std::atexit([] {
    GlobalCommandQueue().Stop();
    Executor::SetCurrent(nullptr);
    executor.reset();
    device.reset();
  });
  KIT_LOG_CORE(spdlog::level::info,
               "[brevane] renderer on: the SDK runs the command buffer for synchronization only; the renderer runs {}; "
               "frames are shown {}",
               threaded ? "on a thread of its own (D71)" : "on the game's render thread",
               present_with_swaps ? "when the command processor executes their swaps (D86)"
                                  : "when the game calls Present");
  return true;
}

}  // namespace brevane::renderer
