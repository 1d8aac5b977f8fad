#pragma once
// The Vulkan entry points the graphics layer calls (loaded at run time through volk) and the
// checks every call result goes through.

#include <volk.h>

#include <string_view>

namespace brevane::gfx {

class RenderDevice;

// A Vulkan structure with its type set and every other member zero.
template <typename T>
T MakeVk(VkStructureType type, const void* next = nullptr) {
  T value{};
  value.sType = type;
  value.pNext = const_cast<void*>(next);
  return value;
}

// Severity of a message of the graphics layer.
enum class MessageSeverity : uint8_t { kInfo = 0, kWarning = 1, kError = 2, kFatalError = 3 };

// Receives every message of the graphics layer (any thread). Null: messages go to the log's
// "core" category.
using MessageCallback = void (*)(MessageSeverity severity, const char* message,
                                 const char* function, const char* file, int line);
void SetMessageCallback(MessageCallback callback);
void ReportMessage(MessageSeverity severity, std::string_view message, const char* function,
                   const char* file, int line);

#define BREVANE_GFX_ERROR(text) \
  ::brevane::gfx::ReportMessage(::brevane::gfx::MessageSeverity::kError, (text), __func__, __FILE__, __LINE__)
#define BREVANE_GFX_WARNING(text) \
  ::brevane::gfx::ReportMessage(::brevane::gfx::MessageSeverity::kWarning, (text), __func__, __FILE__, __LINE__)
#define BREVANE_GFX_INFO(text) \
  ::brevane::gfx::ReportMessage(::brevane::gfx::MessageSeverity::kInfo, (text), __func__, __FILE__, __LINE__)

// The name of a result code ("VK_ERROR_DEVICE_LOST").
const char* ResultName(VkResult result);

// True for success codes. Any failure is reported with the call's name; a lost device and
// exhausted memory get a line of their own and mark the device (when given) as lost.
bool CheckResult(VkResult result, const char* call, RenderDevice* device, const char* function,
                 const char* file, int line);
#define BREVANE_VK_CHECK(device, call) \
  ::brevane::gfx::CheckResult((call), #call, (device), __func__, __FILE__, __LINE__)

// Loads the Vulkan loader once per process; false when the system has none.
bool LoadVulkanLoader();

}  // namespace brevane::gfx
