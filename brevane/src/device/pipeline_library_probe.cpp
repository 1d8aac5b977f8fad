#include "device/pipeline_library_probe.h"

#include <dlfcn.h>

#include <cstring>

#include <vulkan/vulkan_core.h>

namespace brevane {

const char* const kVulkanLoaderName = "libvulkan.so.1";

bool ChooseLibraryDevice(const std::vector<ProbedDevice>& devices, bool nvidia_only, std::string* status) {
  *status = nvidia_only ? "no NVIDIA GPU" : "no GPU";
  for (const ProbedDevice& device : devices) {
    if (devices.size() > 1 && !device.discrete) continue;
    if (nvidia_only && device.vendor_id != kNvidiaVendorId) continue;
    if (device.api_version < VK_MAKE_API_VERSION(0, 1, 3, 0)) {
      *status = "Vulkan 1.3 missing";
      continue;
    }
    if (!device.has_library_extensions) {
      *status = "the driver has no graphics pipeline libraries";
      continue;
    }
    if (!device.library_feature || !device.fast_linking) {
      *status = "the driver's graphics pipeline libraries have no fast linking";
      continue;
    }
    return true;
  }
  return false;
}

bool ProbeGraphicsPipelineLibrary(bool nvidia_only, std::string* status) {
  void* loader = dlopen(kVulkanLoaderName, RTLD_NOW | RTLD_LOCAL);
  if (loader == nullptr) {
    *status = "no Vulkan loader";
    return false;
  }
  auto create_instance = reinterpret_cast<PFN_vkCreateInstance>(dlsym(loader, "vkCreateInstance"));
  auto destroy_instance = reinterpret_cast<PFN_vkDestroyInstance>(dlsym(loader, "vkDestroyInstance"));
  auto enumerate_devices = reinterpret_cast<PFN_vkEnumeratePhysicalDevices>(dlsym(loader, "vkEnumeratePhysicalDevices"));
  auto get_properties = reinterpret_cast<PFN_vkGetPhysicalDeviceProperties>(dlsym(loader, "vkGetPhysicalDeviceProperties"));
  auto get_properties2 =
      reinterpret_cast<PFN_vkGetPhysicalDeviceProperties2>(dlsym(loader, "vkGetPhysicalDeviceProperties2"));
  auto get_features2 = reinterpret_cast<PFN_vkGetPhysicalDeviceFeatures2>(dlsym(loader, "vkGetPhysicalDeviceFeatures2"));
  auto enumerate_extensions = reinterpret_cast<PFN_vkEnumerateDeviceExtensionProperties>(
      dlsym(loader, "vkEnumerateDeviceExtensionProperties"));
  bool result = false;
  if (create_instance == nullptr || destroy_instance == nullptr || enumerate_devices == nullptr ||
      get_properties == nullptr || get_properties2 == nullptr || get_features2 == nullptr ||
      enumerate_extensions == nullptr) {
    *status = "an old Vulkan loader";
  } else {
    VkApplicationInfo app{};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    app.apiVersion = VK_API_VERSION_1_3;
    VkInstanceCreateInfo create{};
    create.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    create.pApplicationInfo = &app;
    VkInstance instance = VK_NULL_HANDLE;
    if (create_instance(&create, nullptr, &instance) != VK_SUCCESS) {
      *status = "no Vulkan 1.3 instance";
    } else {
      uint32_t count = 0;
      enumerate_devices(instance, &count, nullptr);
      std::vector<VkPhysicalDevice> handles(count);
      enumerate_devices(instance, &count, handles.data());
      std::vector<ProbedDevice> devices;
      for (VkPhysicalDevice handle : handles) {
        ProbedDevice device;
        VkPhysicalDeviceProperties properties{};
        get_properties(handle, &properties);
        device.discrete = properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
        device.vendor_id = properties.vendorID;
        device.api_version = properties.apiVersion;
        uint32_t extension_count = 0;
        enumerate_extensions(handle, nullptr, &extension_count, nullptr);
        std::vector<VkExtensionProperties> extensions(extension_count);
        enumerate_extensions(handle, nullptr, &extension_count, extensions.data());
        auto has = [&](const char* name) {
          for (const VkExtensionProperties& e : extensions) {
            if (std::strcmp(e.extensionName, name) == 0) return true;
          }
          return false;
        };
        device.has_library_extensions =
            has(VK_KHR_PIPELINE_LIBRARY_EXTENSION_NAME) && has(VK_EXT_GRAPHICS_PIPELINE_LIBRARY_EXTENSION_NAME);
        if (device.has_library_extensions && device.api_version >= VK_API_VERSION_1_3) {
          VkPhysicalDeviceGraphicsPipelineLibraryFeaturesEXT features{};
          features.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_GRAPHICS_PIPELINE_LIBRARY_FEATURES_EXT;
          VkPhysicalDeviceFeatures2 features2{};
          features2.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
          features2.pNext = &features;
          get_features2(handle, &features2);
          VkPhysicalDeviceGraphicsPipelineLibraryPropertiesEXT library{};
          library.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_GRAPHICS_PIPELINE_LIBRARY_PROPERTIES_EXT;
          VkPhysicalDeviceProperties2 properties2{};
          properties2.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
          properties2.pNext = &library;
          get_properties2(handle, &properties2);
          device.library_feature = features.graphicsPipelineLibrary == VK_TRUE;
          device.fast_linking = library.graphicsPipelineLibraryFastLinking == VK_TRUE;
        }
        devices.push_back(device);
      }
      result = ChooseLibraryDevice(devices, nvidia_only, status);
      destroy_instance(instance, nullptr);
    }
  }
  // The loader stays loaded: the device is made through it next.
  return result;
}

}  // namespace brevane
