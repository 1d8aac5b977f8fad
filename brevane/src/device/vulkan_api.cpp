#include "device/vulkan_api.h"

#include <atomic>
#include <mutex>
#include <string>

#include <fmt/format.h>

#include "device/render_device.h"
#include "kit/logging.h"

namespace brevane::gfx {
namespace {

std::atomic<MessageCallback> g_callback{nullptr};

}  // namespace

void SetMessageCallback(MessageCallback callback) { g_callback.store(callback); }

void ReportMessage(MessageSeverity severity, std::string_view message, const char* function,
                   const char* file, int line) {
  std::string text(message);
  if (MessageCallback callback = g_callback.load()) {
    callback(severity, text.c_str(), function, file, line);
    return;
  }
  spdlog::logger* logger = kit::CoreLogger();
  if (logger == nullptr) return;
  switch (severity) {
    case MessageSeverity::kInfo: logger->info("[brevane] graphics: {}", text); break;
    case MessageSeverity::kWarning: logger->warn("[brevane] graphics: {}", text); break;
    default: logger->error("[brevane] graphics: {}", text); break;
  }
}

const char* ResultName(VkResult result) {
  switch (result) {
#define NAME(r) \
  case r: return #r;
    NAME(VK_SUCCESS)
    NAME(VK_NOT_READY)
    NAME(VK_TIMEOUT)
    NAME(VK_EVENT_SET)
    NAME(VK_EVENT_RESET)
    NAME(VK_INCOMPLETE)
    NAME(VK_SUBOPTIMAL_KHR)
    NAME(VK_ERROR_OUT_OF_HOST_MEMORY)
    NAME(VK_ERROR_OUT_OF_DEVICE_MEMORY)
    NAME(VK_ERROR_INITIALIZATION_FAILED)
    NAME(VK_ERROR_DEVICE_LOST)
    NAME(VK_ERROR_MEMORY_MAP_FAILED)
    NAME(VK_ERROR_LAYER_NOT_PRESENT)
    NAME(VK_ERROR_EXTENSION_NOT_PRESENT)
    NAME(VK_ERROR_FEATURE_NOT_PRESENT)
    NAME(VK_ERROR_INCOMPATIBLE_DRIVER)
    NAME(VK_ERROR_TOO_MANY_OBJECTS)
    NAME(VK_ERROR_FORMAT_NOT_SUPPORTED)
    NAME(VK_ERROR_FRAGMENTED_POOL)
    NAME(VK_ERROR_OUT_OF_POOL_MEMORY)
    NAME(VK_ERROR_SURFACE_LOST_KHR)
    NAME(VK_ERROR_NATIVE_WINDOW_IN_USE_KHR)
    NAME(VK_ERROR_OUT_OF_DATE_KHR)
    NAME(VK_PIPELINE_COMPILE_REQUIRED)
#undef NAME
    default: return "VkResult";
  }
}

bool CheckResult(VkResult result, const char* call, RenderDevice* device, const char* function,
                 const char* file, int line) {
  if (result >= 0) return true;
  switch (result) {
    case VK_ERROR_DEVICE_LOST:
      if (device != nullptr) device->MarkLost();
      ReportMessage(MessageSeverity::kFatalError,
                    fmt::format("the Vulkan device is lost ({} returned VK_ERROR_DEVICE_LOST)", call),
                    function, file, line);
      break;
    case VK_ERROR_OUT_OF_HOST_MEMORY:
    case VK_ERROR_OUT_OF_DEVICE_MEMORY:
      ReportMessage(MessageSeverity::kError,
                    fmt::format("out of {} memory: {} returned {}",
                                result == VK_ERROR_OUT_OF_HOST_MEMORY ? "host" : "device", call,
                                ResultName(result)),
                    function, file, line);
      break;
    default:
      ReportMessage(MessageSeverity::kError,
                    fmt::format("{} failed: {} ({})", call, ResultName(result), static_cast<int>(result)),
                    function, file, line);
      break;
  }
  return false;
}

bool LoadVulkanLoader() {
  static std::once_flag once;
  static bool loaded = false;
  std::call_once(once, [] { loaded = volkInitialize() == VK_SUCCESS; });
  return loaded;
}

}  // namespace brevane::gfx
