#include "device/device.h"

#include <dlfcn.h>

#include <chrono>

#include <fmt/format.h>

#include "device/device_settings.h"
#include "device/pipeline_library_probe.h"
#include "kit/logging.h"

namespace brevane {
namespace {

spdlog::logger* Log() { return kit::CoreLogger(); }

}  // namespace

PresentModeChoice ChoosePresentMode(const std::string& text) {
  using gfx::PresentMode;
  if (text == "vsync") return {{PresentMode::kFifo}, "vsync (FIFO)", true};
  if (text == "mailbox") return {{PresentMode::kMailbox, PresentMode::kFifo}, "mailbox (MAILBOX, else FIFO)", true};
  if (text == "immediate") {
    return {{PresentMode::kImmediate, PresentMode::kMailbox, PresentMode::kFifo}, "immediate (IMMEDIATE, else MAILBOX)",
            true};
  }
  return {{}, "default (MAILBOX, else IMMEDIATE)", text.empty()};
}

void ApplyViewportLimits(uint32_t device_width, uint32_t device_height, uint32_t* max_width, uint32_t* max_height) {
  if (device_width >= 4096) *max_width = device_width;
  if (device_height >= 4096) *max_height = device_height;
}

void OnDiligentMessage(gfx::MessageSeverity severity, const char* message, const char* function, const char*, int) {
  spdlog::logger* log = Log();
  if (log == nullptr) return;
  const char* text = message != nullptr ? message : "";
  switch (severity) {
    case gfx::MessageSeverity::kInfo: log->info("[brevane] DiligentCore: {}", text); break;
    case gfx::MessageSeverity::kWarning:
      log->warn("[brevane] DiligentCore: {} ({})", text, function != nullptr ? function : "");
      break;
    default: log->error("[brevane] DiligentCore: {} ({})", text, function != nullptr ? function : ""); break;
  }
}

Device::~Device() {
  if (context != nullptr) context->WaitForIdle();
  swap_chain.reset();
  frame_fence.reset();
  context = nullptr;
  render_device.reset();
}

bool Device::Create(const gfx::NativeWindow* native_window, bool fp16, uint32_t compile_threads) {
  window = native_window != nullptr ? *native_window : gfx::NativeWindow{};
  // 1. The graphics layer needs the system's Vulkan loader.
  if (!gfx::LoadVulkanLoader()) {
    Log()->error("[brevane] no DiligentCore Vulkan factory");
    return false;
  }
  gfx::SetMessageCallback(OnDiligentMessage);

  // 2. Creation settings.
  using gfx::FeatureState;
  gfx::EngineCreateInfo info;
  info.enable_validation = validation;
  gfx::DeviceFeatures& f = info.features;
  f.wireframe_fill = f.occlusion_queries = f.duration_queries = f.depth_bias_clamp = f.depth_clamp =
      f.texture_compression_bc = f.async_shader_compilation = FeatureState::kOptional;
  f.independent_blend = FeatureState::kEnabled;
  f.shader_float16 = fp16 ? FeatureState::kOptional : FeatureState::kDisabled;
  f.dynamic_rendering = DynamicRenderingSetting() ? FeatureState::kOptional : FeatureState::kDisabled;
  f.host_image_copy = FeatureState::kOptional;
  info.async_compile_threads = compile_threads != 0 ? compile_threads : 4;
  info.query_pool_size = 4096;
  info.dynamic_heap_size = 256ull << 20;
  info.dynamic_heap_page_size = 1ull << 20;

  // 3 and 4. Graphics pipeline libraries.
  std::string status = "brevane_pipeline_library off";
  bool probed = false;
  const std::string& library = PipelineLibrarySetting();
  if (library != "off") {
    if (!DynamicRenderingSetting()) {
      status = "dynamic rendering off (D130)";
    } else {
      probed = ProbeGraphicsPipelineLibrary(library == "auto", &status);
    }
  }
  VkPhysicalDeviceGraphicsPipelineLibraryFeaturesEXT library_features{};
  library_features.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_GRAPHICS_PIPELINE_LIBRARY_FEATURES_EXT;
  library_features.graphicsPipelineLibrary = VK_TRUE;
  if (probed) {
    info.device_extensions = {VK_KHR_PIPELINE_LIBRARY_EXTENSION_NAME, VK_EXT_GRAPHICS_PIPELINE_LIBRARY_EXTENSION_NAME};
    info.device_extension_features = &library_features;
  }

  // 5 and 6. The device, its context and the frame fence.
  render_device = gfx::RenderDevice::Create(info);
  context = render_device != nullptr ? render_device->immediate_context() : nullptr;
  if (render_device == nullptr || context == nullptr) {
    Log()->error("[brevane] could not create the Vulkan device");
    return false;
  }
  frame_fence = render_device->CreateFence("Brevane frames");
  if (frame_fence == nullptr) {
    Log()->error("[brevane] could not create the frame fence");
    return false;
  }

  // 7 to 9. What the device got.
  dynamic_rendering = render_device->dynamic_rendering();
  pipeline_library = probed && dynamic_rendering;
  if (probed && !dynamic_rendering) status = "the device has no dynamic rendering (D130)";
  Log()->info("[brevane] game pipelines linked from parts (graphics pipeline libraries, D132): {}",
              pipeline_library ? std::string("on") : "off: " + status);
  Log()->info("[brevane] drawing with {} (D130)",
              dynamic_rendering          ? "dynamic rendering"
              : DynamicRenderingSetting() ? "render passes: the device has no dynamic rendering"
                                          : "render passes (brevane_dynamic_rendering off)");

  // 10. The largest viewport.
  void* loader = dlopen(kVulkanLoaderName, RTLD_NOW | RTLD_NOLOAD);
  if (loader != nullptr) {
    if (dlsym(loader, "vkGetPhysicalDeviceProperties") != nullptr) {
      const VkPhysicalDeviceLimits& limits = render_device->adapter().limits;
      ApplyViewportLimits(limits.maxViewportDimensions[0], limits.maxViewportDimensions[1], &max_viewport_width,
                          &max_viewport_height);
    }
    dlclose(loader);
  }
  Log()->info("[brevane] viewports up to {}x{} host pixels (D134)", max_viewport_width, max_viewport_height);

  // 11 and 12. The swap chain.
  if (window) {
    gfx::SwapChainDesc desc;
    desc.color_format = gfx::TextureFormat::kRGBA8Unorm;
    desc.buffer_count = 3;
    swap_chain = render_device->CreateSwapChain(desc, &window);
    if (swap_chain == nullptr) {
      Log()->error("[brevane] could not create the swap chain on the game window");
      return false;
    }
    Log()->info("[brevane] Vulkan device on {}; swap chain {}x{}", render_device->adapter().description,
                swap_chain->desc().width, swap_chain->desc().height);
    return true;
  }
  Log()->info("[brevane] Vulkan device on {}, without a window", render_device->adapter().description);
  return true;
}

void Device::ApplyPresentMode() {
  const std::string wanted = force_vsync ? "vsync" : PresentModeSetting();
  if (present_mode_applied && wanted == present_mode) return;
  present_mode_applied = true;
  present_mode = wanted;
  if (swap_chain == nullptr || swap_chain->offscreen()) return;
  PresentModeChoice choice = ChoosePresentMode(wanted);
  if (!choice.known) Log()->warn("[brevane] brevane_present_mode \"{}\" is not one: the default", wanted);
  swap_chain->SetPresentModePreference(choice.modes);
  Log()->info("[brevane] present mode: {}", choice.label);
}

double Device::Present() {
  ApplyPresentMode();
  ++frame_count;
  context->EnqueueSignal(frame_fence.get(), frame_count);
  if (swap_chain != nullptr) {
    swap_chain->Present(0);
  } else {
    context->Flush();
  }
  return WaitFramesInFlight();
}

double Device::EndFrameWithoutPresent() {
  ++frame_count;
  context->EnqueueSignal(frame_fence.get(), frame_count);
  context->Flush();
  context->FinishFrame();
  render_device->ReleaseStaleResources(false);
  return WaitFramesInFlight();
}

double Device::WaitFramesInFlight() {
  if (frame_count < 3) return 0;
  auto start = std::chrono::steady_clock::now();
  frame_fence->Wait(frame_count - 2);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

bool Device::FitSwapChainToWindow() {
  uint32_t width = 0, height = 0;
  if (!gfx::GetClientSize(window, &width, &height) || width == 0 || height == 0) return false;
  if (swap_chain == nullptr) return false;
  if (swap_chain->desc().width == width && swap_chain->desc().height == height) return true;
  return swap_chain->Resize(width, height);
}

Device::QueueStatus Device::GetQueueStatus() {
  QueueStatus status;
  status.frames_presented = frame_count;
  status.frames_completed = frame_fence != nullptr ? frame_fence->GetCompletedValue() : 0;
  if (render_device != nullptr) {
    auto lock = render_device->LockQueue();
    status.queue_fence_next = render_device->NextFenceValue();
    status.queue_fence_completed = render_device->CompletedFenceValue();
  }
  return status;
}

gfx::PipelineLibraryStatistics Device::PipelineLibraryStats() const {
  return render_device != nullptr ? render_device->PipelineLibraryStats() : gfx::PipelineLibraryStatistics{};
}

std::string Device::DriverId() const {
  if (render_device == nullptr) return "";
  void* loader = dlopen(kVulkanLoaderName, RTLD_NOW | RTLD_NOLOAD);
  if (loader == nullptr) return "";
  bool has_query = dlsym(loader, "vkGetPhysicalDeviceProperties") != nullptr;
  dlclose(loader);
  if (!has_query) return "";
  const gfx::AdapterInfo& adapter = render_device->adapter();
  std::string id = fmt::format("{:04x} {:04x} {:08x} ", adapter.vendor_id, adapter.device_id, adapter.driver_version);
  for (uint8_t byte : adapter.pipeline_cache_uuid) id += fmt::format("{:02x}", byte);
  return id;
}

}  // namespace brevane
