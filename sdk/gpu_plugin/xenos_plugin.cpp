// The stand-in GPU plug-in. It presents into the game window with OpenGL: each frame it draws
// its own picture (the plug-in's frame: until the GPU emulation produces one, a fixed test
// pattern), then the UI drawers in z-order, and shows the result.

#include <SDL2/SDL.h>
#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kit/system/gpu_plugin.h"
#include "kit/ui/immediate_drawer.h"
#include "kit/ui/presenter.h"
#include "kit/ui/window.h"

namespace {

using kit::ui::UIDrawContext;
using kit::ui::UIDrawer;

class XenosPresenter : public kit::ui::Presenter {
 public:
  ~XenosPresenter() override { SetWindow(nullptr); }

  bool SetWindow(kit::ui::Window* window) override {
    if (gl_context_) {
      SDL_GL_DeleteContext(gl_context_);
      gl_context_ = nullptr;
    }
    window_ = nullptr;
    if (!window) return true;
    gl_context_ = SDL_GL_CreateContext(window->sdl_window());
    if (!gl_context_) return false;
    window_ = window;
    return true;
  }

  bool MakeCurrent() {
    return window_ && gl_context_ && SDL_GL_MakeCurrent(window_->sdl_window(), gl_context_) == 0;
  }

  void Paint() override {
    if (!MakeCurrent()) return;
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window_->sdl_window(), &width, &height);
    if (width <= 0 || height <= 0) return;
    DrawFrame(width, height);
    UIDrawContext context{uint32_t(width), uint32_t(height)};
    painting_ = true;
    for (auto [order, drawer] : std::vector(drawers_)) drawer->Draw(context);
    painting_ = false;
    SDL_GL_SwapWindow(window_->sdl_window());
    frames_.fetch_add(1, std::memory_order_relaxed);
  }

  void AddUIDrawer(UIDrawer* drawer, int z_order) override {
    RemoveUIDrawer(drawer);
    auto at = std::find_if(drawers_.begin(), drawers_.end(),
                           [&](const auto& entry) { return entry.first > z_order; });
    drawers_.insert(at, {z_order, drawer});
  }

  void RemoveUIDrawer(UIDrawer* drawer) override {
    std::erase_if(drawers_, [&](const auto& entry) { return entry.second == drawer; });
  }

  uint64_t frames_presented() const override { return frames_.load(std::memory_order_relaxed); }
  bool painting() const { return painting_; }

 private:
  // The test pattern: sixteen bands from deep blue to amber, with a light frame border.
  static void DrawFrame(int width, int height) {
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.9f, 0.9f, 0.85f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    constexpr int kBands = 16;
    const int border = std::max(2, std::min(width, height) / 64);
    for (int i = 0; i < kBands; ++i) {
      const float t = float(i) / float(kBands - 1);
      const int y0 = border + (height - 2 * border) * i / kBands;
      const int y1 = border + (height - 2 * border) * (i + 1) / kBands;
      glScissor(border, y0, width - 2 * border, y1 - y0);
      glClearColor(0.05f + 0.85f * t, 0.1f + 0.45f * t, 0.35f - 0.3f * t, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
  }

  kit::ui::Window* window_ = nullptr;
  SDL_GLContext gl_context_ = nullptr;
  std::vector<std::pair<int, UIDrawer*>> drawers_;
  std::atomic<uint64_t> frames_{0};
  bool painting_ = false;
};

class XenosImmediateDrawer : public kit::ui::ImmediateDrawer {
 public:
  explicit XenosImmediateDrawer(XenosPresenter* presenter) : owner_(presenter) {}
  bool Begin(const UIDrawContext& context) override {
    if (!owner_->painting()) return false;
    glViewport(0, 0, int(context.width), int(context.height));
    return true;
  }
  void End() override {}
  bool MakeCurrent() override { return owner_->MakeCurrent(); }

 private:
  XenosPresenter* owner_;
};

class XenosProvider : public kit::ui::GraphicsProvider {
 public:
  explicit XenosProvider(XenosPresenter* presenter) : presenter_(presenter) {}
  std::unique_ptr<kit::ui::ImmediateDrawer> CreateImmediateDrawer() override {
    return std::make_unique<XenosImmediateDrawer>(presenter_);
  }

 private:
  XenosPresenter* presenter_;
};

class XenosGraphicsSystem : public kit::system::IGraphicsSystem {
 public:
  explicit XenosGraphicsSystem(std::string backend) : backend_(std::move(backend)) {}

  uint32_t Setup() override {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      return kit::system::kStatusUnsuccessful;
    }
    presenter_ = std::make_unique<XenosPresenter>();
    provider_ = std::make_unique<XenosProvider>(presenter_.get());
    return kit::system::kStatusSuccess;
  }
  kit::ui::Presenter* presenter() override { return presenter_.get(); }
  kit::ui::GraphicsProvider* provider() override { return provider_.get(); }

  void InitializeShaderStorage(const std::filesystem::path& cache_root, uint32_t title_id,
                               bool) override {
    char name[16];
    std::snprintf(name, sizeof(name), "%08X", title_id);
    std::error_code ec;
    std::filesystem::create_directories(cache_root / "shaders" / name, ec);
  }

  std::string_view backend_name() const override { return backend_; }

  // This plug-in has no command processor yet: the hooks are kept for it, never called.
  bool SetHostRendering(bool enabled) override {
    host_rendering_.store(enabled);
    return true;
  }
  bool SetOcclusionQueryHook(OcclusionQueryHook hook, void* context) override {
    occlusion_hook_ = {hook, context};
    return true;
  }
  bool SetSignalGate(SignalGate gate, void* context) override {
    signal_gate_ = {gate, context};
    return true;
  }
  bool SetSwapCallback(SwapCallback callback, void* context) override {
    swap_callback_ = {callback, context};
    return true;
  }
  bool host_rendering() const { return host_rendering_.load(); }
  bool hooked() const { return occlusion_hook_.fn || signal_gate_.fn || swap_callback_.fn; }

 private:
  template <typename Fn>
  struct Hook {
    Fn fn = nullptr;
    void* context = nullptr;
  };
  std::atomic<bool> host_rendering_{true};
  Hook<OcclusionQueryHook> occlusion_hook_;
  Hook<SignalGate> signal_gate_;
  Hook<SwapCallback> swap_callback_;
  std::string backend_;
  std::unique_ptr<XenosPresenter> presenter_;
  std::unique_ptr<XenosProvider> provider_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) kit::system::IGraphicsSystem* KitGpuPluginCreate(
    uint32_t interface_version, const char* backend) {
  if (interface_version != kit::system::kGpuPluginInterfaceVersion || !backend) return nullptr;
  const std::string name(backend);
  // This plug-in draws through the host's OpenGL; Direct3D 12 does not exist here.
  if (name != "any" && name != "vulkan") return nullptr;
  return new XenosGraphicsSystem(name == "any" ? "vulkan" : name);
}
