#pragma once
// Whether the system's Vulkan driver can link graphics pipelines from library parts with fast
// linking, asked of a short-lived instance of its own before the device exists.

#include <cstdint>
#include <string>
#include <vector>

namespace brevane {

// What the probe learns of one physical device.
struct ProbedDevice {
  bool discrete = false;
  uint32_t vendor_id = 0;
  uint32_t api_version = 0;
  bool has_library_extensions = false;  // VK_KHR_pipeline_library and VK_EXT_graphics_pipeline_library
  bool library_feature = false;
  bool fast_linking = false;
};

constexpr uint32_t kNvidiaVendorId = 0x10DE;

// Walks the devices in the order the driver lists them; the status text says why the last one
// tried did not qualify. True when one qualifies.
bool ChooseLibraryDevice(const std::vector<ProbedDevice>& devices, bool nvidia_only, std::string* status);

// Loads the Vulkan loader, makes a Vulkan 1.3 instance and asks its devices. `status` is set as
// the steps fail ("no Vulkan loader", "an old Vulkan loader", "no Vulkan 1.3 instance", or what
// ChooseLibraryDevice says).
bool ProbeGraphicsPipelineLibrary(bool nvidia_only, std::string* status);

// The Vulkan loader's file name on this system.
extern const char* const kVulkanLoaderName;

}  // namespace brevane
