#include "device/render_device.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "device/device_context.h"
#include "device/query.h"
#include "device/sampler.h"

namespace brevane::gfx {
namespace {

constexpr const char* kValidationLayer = "VK_LAYER_KHRONOS_validation";

VKAPI_ATTR VkBool32 VKAPI_CALL OnValidationMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                   VkDebugUtilsMessageTypeFlagsEXT,
                                                   const VkDebugUtilsMessengerCallbackDataEXT* data,
                                                   void* user) {
  if (severity < VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT) return VK_FALSE;
  static_cast<RenderDevice*>(user)->CountValidationMessage();
  ReportMessage(MessageSeverity::kError,
                fmt::format("validation: {}", data->pMessage != nullptr ? data->pMessage : ""),
                "vkDebugUtilsMessenger", __FILE__, __LINE__);
  return VK_FALSE;
}

int DeviceTypeRank(VkPhysicalDeviceType type) {
  switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return 0;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return 1;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return 2;
    case VK_PHYSICAL_DEVICE_TYPE_CPU: return 3;
    default: return 4;
  }
}

bool HasExtension(const std::vector<VkExtensionProperties>& list, const char* name) {
  return std::any_of(list.begin(), list.end(),
                     [name](const VkExtensionProperties& e) { return std::strcmp(e.extensionName, name) == 0; });
}

// Decides one feature: true when it is turned on. A required feature the device lacks fails.
bool Decide(FeatureState wanted, bool offered, const char* name, FeatureState* result, bool* ok) {
  bool on = wanted != FeatureState::kDisabled && offered;
  if (wanted == FeatureState::kEnabled && !offered) {
    BREVANE_GFX_ERROR(fmt::format("the device lacks the required feature {}", name));
    *ok = false;
  }
  *result = on ? FeatureState::kEnabled : FeatureState::kDisabled;
  return on;
}

size_t QueryPoolIndex(QueryType type) { return type == QueryType::kOcclusion ? 0 : 1; }

}  // namespace

std::shared_ptr<RenderDevice> RenderDevice::Create(const EngineCreateInfo& info) {
  if (!LoadVulkanLoader()) {
    BREVANE_GFX_ERROR("no Vulkan loader");
    return nullptr;
  }
  std::shared_ptr<RenderDevice> device(new RenderDevice());
  if (!device->Initialize(info)) return nullptr;
  return device;
}

bool RenderDevice::Initialize(const EngineCreateInfo& info) {
  dynamic_heap_size_ = info.dynamic_heap_size;
  dynamic_heap_page_size_ = info.dynamic_heap_page_size;
  if (!CreateInstance(info.enable_validation) || !ChoosePhysicalDevice(info.adapter_index) ||
      !CreateLogicalDevice(info)) {
    return false;
  }
  memory_ = std::make_unique<MemoryAllocator>(physical_device_, device_, vk_, this);
  render_passes_ = std::make_unique<RenderPassCache>(*this);
  VkSemaphoreTypeCreateInfo timeline = MakeVk<VkSemaphoreTypeCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO);
  timeline.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
  timeline.initialValue = 0;
  VkSemaphoreCreateInfo semaphore_info = MakeVk<VkSemaphoreCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO, &timeline);
  if (!BREVANE_VK_CHECK(this, vk_.vkCreateSemaphore(device_, &semaphore_info, nullptr, &queue_fence_))) {
    return false;
  }
  if (!CreateQueryPools(info)) return false;
  context_ = DeviceContext::Create(*this, info.dynamic_heap_size, info.dynamic_heap_page_size);
  if (context_ == nullptr) return false;
  uint32_t threads = features_.async_shader_compilation == FeatureState::kEnabled
                         ? std::max(1u, info.async_compile_threads)
                         : 1;
  for (uint32_t i = 0; i < threads; ++i) compile_threads_.emplace_back([this] { CompileThreadMain(); });
  return true;
}

bool RenderDevice::CreateInstance(bool validation) {
  uint32_t count = 0;
  vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
  std::vector<VkExtensionProperties> available(count);
  vkEnumerateInstanceExtensionProperties(nullptr, &count, available.data());
  std::vector<const char*> extensions;
  for (const char* name : {VK_KHR_SURFACE_EXTENSION_NAME, "VK_KHR_xlib_surface"}) {
    if (HasExtension(available, name)) extensions.push_back(name);
  }
  std::vector<const char*> layers;
  if (validation) {
    uint32_t layer_count = 0;
    vkEnumerateInstanceLayerProperties(&layer_count, nullptr);
    std::vector<VkLayerProperties> layer_list(layer_count);
    vkEnumerateInstanceLayerProperties(&layer_count, layer_list.data());
    bool found = std::any_of(layer_list.begin(), layer_list.end(), [](const VkLayerProperties& l) {
      return std::strcmp(l.layerName, kValidationLayer) == 0;
    });
    if (!found) {
      BREVANE_GFX_ERROR("the Vulkan validation layer is not installed");
      return false;
    }
    layers.push_back(kValidationLayer);
    extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
  }
  for (const char* name : extensions) instance_extensions_.emplace_back(name);

  VkApplicationInfo app = MakeVk<VkApplicationInfo>(VK_STRUCTURE_TYPE_APPLICATION_INFO);
  app.pApplicationName = "Brevane";
  app.pEngineName = "Brevane";
  app.apiVersion = VK_API_VERSION_1_3;
  VkInstanceCreateInfo create = MakeVk<VkInstanceCreateInfo>(VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO);
  create.pApplicationInfo = &app;
  create.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
  create.ppEnabledExtensionNames = extensions.data();
  create.enabledLayerCount = static_cast<uint32_t>(layers.size());
  create.ppEnabledLayerNames = layers.data();
  VkDebugUtilsMessengerCreateInfoEXT messenger = MakeVk<VkDebugUtilsMessengerCreateInfoEXT>(VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT);
  messenger.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT |
                              VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
  messenger.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                          VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                          VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
  messenger.pfnUserCallback = OnValidationMessage;
  messenger.pUserData = this;
  if (validation) create.pNext = &messenger;
  if (!BREVANE_VK_CHECK(this, vkCreateInstance(&create, nullptr, &instance_))) return false;
  volkLoadInstanceOnly(instance_);
  if (validation &&
      !BREVANE_VK_CHECK(this, vkCreateDebugUtilsMessengerEXT(instance_, &messenger, nullptr, &messenger_))) {
    return false;
  }
  return true;
}

bool RenderDevice::HasInstanceExtension(const char* name) const {
  return std::find(instance_extensions_.begin(), instance_extensions_.end(), name) !=
         instance_extensions_.end();
}

bool RenderDevice::ChoosePhysicalDevice(int index) {
  uint32_t count = 0;
  vkEnumeratePhysicalDevices(instance_, &count, nullptr);
  std::vector<VkPhysicalDevice> devices(count);
  vkEnumeratePhysicalDevices(instance_, &count, devices.data());
  auto suitable = [](VkPhysicalDevice device) {
    VkPhysicalDeviceProperties properties{};
    vkGetPhysicalDeviceProperties(device, &properties);
    return properties.apiVersion >= VK_API_VERSION_1_2;
  };
  if (index >= 0) {
    if (static_cast<uint32_t>(index) >= count || !suitable(devices[index])) {
      BREVANE_GFX_ERROR(fmt::format("adapter {} is not a Vulkan 1.2 device ({} found)", index, count));
      return false;
    }
    physical_device_ = devices[index];
  } else {
    int best_rank = 100;
    for (VkPhysicalDevice device : devices) {
      VkPhysicalDeviceProperties properties{};
      vkGetPhysicalDeviceProperties(device, &properties);
      if (!suitable(device)) continue;
      int rank = DeviceTypeRank(properties.deviceType);
      if (rank < best_rank) {
        best_rank = rank;
        physical_device_ = device;
      }
    }
  }
  if (physical_device_ == VK_NULL_HANDLE) {
    BREVANE_GFX_ERROR(fmt::format("no Vulkan 1.2 device among {} physical devices", count));
    return false;
  }
  VkPhysicalDeviceProperties properties{};
  vkGetPhysicalDeviceProperties(physical_device_, &properties);
  adapter_.description = properties.deviceName;
  adapter_.vendor_id = properties.vendorID;
  adapter_.device_id = properties.deviceID;
  adapter_.driver_version = properties.driverVersion;
  adapter_.api_version = properties.apiVersion;
  adapter_.type = properties.deviceType;
  std::memcpy(adapter_.pipeline_cache_uuid.data(), properties.pipelineCacheUUID, VK_UUID_SIZE);
  adapter_.limits = properties.limits;

  uint32_t family_count = 0;
  vkGetPhysicalDeviceQueueFamilyProperties(physical_device_, &family_count, nullptr);
  std::vector<VkQueueFamilyProperties> families(family_count);
  vkGetPhysicalDeviceQueueFamilyProperties(physical_device_, &family_count, families.data());
  for (uint32_t i = 0; i < family_count; ++i) {
    VkQueueFlags needed = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
    if ((families[i].queueFlags & needed) == needed) {
      queue_family_ = i;
      return true;
    }
  }
  BREVANE_GFX_ERROR(fmt::format("{} has no graphics and compute queue", adapter_.description));
  return false;
}

bool RenderDevice::CreateLogicalDevice(const EngineCreateInfo& info) {
  uint32_t count = 0;
  vkEnumerateDeviceExtensionProperties(physical_device_, nullptr, &count, nullptr);
  std::vector<VkExtensionProperties> available(count);
  vkEnumerateDeviceExtensionProperties(physical_device_, nullptr, &count, available.data());

  VkPhysicalDeviceFragmentShaderInterlockFeaturesEXT interlock = MakeVk<VkPhysicalDeviceFragmentShaderInterlockFeaturesEXT>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FRAGMENT_SHADER_INTERLOCK_FEATURES_EXT);
  VkPhysicalDeviceVulkan13Features offered13 = MakeVk<VkPhysicalDeviceVulkan13Features>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES);
  VkPhysicalDeviceVulkan12Features offered12 = MakeVk<VkPhysicalDeviceVulkan12Features>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES);
  VkPhysicalDeviceFeatures2 offered = MakeVk<VkPhysicalDeviceFeatures2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2);
  bool has13 = adapter_.api_version >= VK_API_VERSION_1_3;
  bool has_interlock = HasExtension(available, VK_EXT_FRAGMENT_SHADER_INTERLOCK_EXTENSION_NAME);
  offered.pNext = &offered12;
  void** tail = &offered12.pNext;
  if (has13) {
    *tail = &offered13;
    tail = &offered13.pNext;
  }
  if (has_interlock) *tail = &interlock;
  vkGetPhysicalDeviceFeatures2(physical_device_, &offered);

  const DeviceFeatures& want = info.features;
  bool ok = true;
  VkPhysicalDeviceFeatures core{};
  core.fillModeNonSolid = Decide(want.wireframe_fill, offered.features.fillModeNonSolid,
                                 "wireframe fill", &features_.wireframe_fill, &ok);
  core.occlusionQueryPrecise = Decide(want.occlusion_queries, offered.features.occlusionQueryPrecise,
                                      "occlusion queries", &features_.occlusion_queries, &ok);
  Decide(want.duration_queries,
         adapter_.limits.timestampComputeAndGraphics && adapter_.limits.timestampPeriod > 0,
         "duration queries", &features_.duration_queries, &ok);
  core.depthBiasClamp = Decide(want.depth_bias_clamp, offered.features.depthBiasClamp,
                               "depth bias clamp", &features_.depth_bias_clamp, &ok);
  core.depthClamp = Decide(want.depth_clamp, offered.features.depthClamp, "depth clamp",
                           &features_.depth_clamp, &ok);
  core.independentBlend = Decide(want.independent_blend, offered.features.independentBlend,
                                 "independent blend", &features_.independent_blend, &ok);
  core.textureCompressionBC = Decide(want.texture_compression_bc, offered.features.textureCompressionBC,
                                     "BC texture compression", &features_.texture_compression_bc, &ok);
  Decide(want.async_shader_compilation, true, "asynchronous shader compilation",
         &features_.async_shader_compilation, &ok);
  // Basic abilities the renderer's shaders rely on wherever the device offers them.
  core.samplerAnisotropy = offered.features.samplerAnisotropy;
  core.dualSrcBlend = offered.features.dualSrcBlend;
  core.vertexPipelineStoresAndAtomics = offered.features.vertexPipelineStoresAndAtomics;
  core.fragmentStoresAndAtomics = offered.features.fragmentStoresAndAtomics;
  core.shaderClipDistance = offered.features.shaderClipDistance;
  core.imageCubeArray = offered.features.imageCubeArray;
  core.fullDrawIndexUint32 = offered.features.fullDrawIndexUint32;
  core.shaderImageGatherExtended = offered.features.shaderImageGatherExtended;
  core.shaderStorageImageWriteWithoutFormat = offered.features.shaderStorageImageWriteWithoutFormat;

  VkPhysicalDeviceVulkan12Features enable12 = MakeVk<VkPhysicalDeviceVulkan12Features>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES);
  if (!offered12.timelineSemaphore) {
    BREVANE_GFX_ERROR(fmt::format("{} has no timeline semaphores", adapter_.description));
    return false;
  }
  enable12.timelineSemaphore = VK_TRUE;
  // Translated console shaders lay their constants out packed.
  enable12.scalarBlockLayout = offered12.scalarBlockLayout;
  enable12.shaderFloat16 = Decide(want.shader_float16, offered12.shaderFloat16, "16-bit float shader operations",
                                  &features_.shader_float16, &ok);
  VkPhysicalDeviceVulkan13Features enable13 = MakeVk<VkPhysicalDeviceVulkan13Features>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES);
  enable13.dynamicRendering = Decide(want.dynamic_rendering, has13 && offered13.dynamicRendering,
                                     "dynamic rendering", &features_.dynamic_rendering, &ok);
  enable13.maintenance4 = has13 && offered13.maintenance4;
  Decide(want.host_image_copy, false, "host image copy", &features_.host_image_copy, &ok);
  VkPhysicalDeviceFragmentShaderInterlockFeaturesEXT enable_interlock = MakeVk<VkPhysicalDeviceFragmentShaderInterlockFeaturesEXT>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FRAGMENT_SHADER_INTERLOCK_FEATURES_EXT);
  enable_interlock.fragmentShaderPixelInterlock =
      Decide(want.pixel_shader_interlock, has_interlock && interlock.fragmentShaderPixelInterlock,
             "fragment shader interlock", &features_.pixel_shader_interlock, &ok);
  if (!ok) return false;

  std::vector<const char*> extensions;
  if (HasExtension(available, VK_KHR_SWAPCHAIN_EXTENSION_NAME) && HasInstanceExtension(VK_KHR_SURFACE_EXTENSION_NAME)) {
    extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    presents_ = true;
  }
  if (enable_interlock.fragmentShaderPixelInterlock) {
    extensions.push_back(VK_EXT_FRAGMENT_SHADER_INTERLOCK_EXTENSION_NAME);
  }
  for (const std::string& name : info.device_extensions) {
    if (!HasExtension(available, name.c_str())) {
      BREVANE_GFX_ERROR(fmt::format("the device lacks the extension {}", name));
      return false;
    }
    extensions.push_back(name.c_str());
  }

  VkDeviceCreateInfo create = MakeVk<VkDeviceCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO);
  float priority = 1.0f;
  VkDeviceQueueCreateInfo queue = MakeVk<VkDeviceQueueCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO);
  queue.queueFamilyIndex = queue_family_;
  queue.queueCount = 1;
  queue.pQueuePriorities = &priority;
  create.queueCreateInfoCount = 1;
  create.pQueueCreateInfos = &queue;
  create.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
  create.ppEnabledExtensionNames = extensions.data();
  create.pEnabledFeatures = &core;
  create.pNext = &enable12;
  void** next = &enable12.pNext;
  if (has13) {
    *next = &enable13;
    next = &enable13.pNext;
  }
  if (enable_interlock.fragmentShaderPixelInterlock) {
    *next = &enable_interlock;
    next = &enable_interlock.pNext;
  }
  *next = info.device_extension_features;
  if (!BREVANE_VK_CHECK(this, vkCreateDevice(physical_device_, &create, nullptr, &device_))) return false;
  volkLoadDeviceTable(&vk_, device_);
  vk_.vkGetDeviceQueue(device_, queue_family_, 0, &queue_);

  // Pipelines are linked from parts only where both extensions are on and the feature is offered.
  bool library_extensions =
      std::any_of(extensions.begin(), extensions.end(),
                  [](const char* e) { return std::strcmp(e, VK_EXT_GRAPHICS_PIPELINE_LIBRARY_EXTENSION_NAME) == 0; }) &&
      std::any_of(extensions.begin(), extensions.end(),
                  [](const char* e) { return std::strcmp(e, VK_KHR_PIPELINE_LIBRARY_EXTENSION_NAME) == 0; });
  if (library_extensions) {
    VkPhysicalDeviceGraphicsPipelineLibraryFeaturesEXT library = MakeVk<VkPhysicalDeviceGraphicsPipelineLibraryFeaturesEXT>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_GRAPHICS_PIPELINE_LIBRARY_FEATURES_EXT);
    VkPhysicalDeviceFeatures2 query = MakeVk<VkPhysicalDeviceFeatures2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, &library);
    vkGetPhysicalDeviceFeatures2(physical_device_, &query);
    graphics_pipeline_library_ = library.graphicsPipelineLibrary == VK_TRUE;
  }
  return true;
}

bool RenderDevice::CreateQueryPools(const EngineCreateInfo& info) {
  for (QueryType type : {QueryType::kOcclusion, QueryType::kTimestamp}) {
    bool wanted = type == QueryType::kOcclusion
                      ? features_.occlusion_queries == FeatureState::kEnabled
                      : features_.duration_queries == FeatureState::kEnabled;
    if (!wanted || info.query_pool_size == 0) continue;
    VkQueryPoolCreateInfo create = MakeVk<VkQueryPoolCreateInfo>(VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO);
    create.queryType = type == QueryType::kOcclusion ? VK_QUERY_TYPE_OCCLUSION : VK_QUERY_TYPE_TIMESTAMP;
    create.queryCount = info.query_pool_size;
    QueryPool& pool = query_pools_[QueryPoolIndex(type)];
    if (!BREVANE_VK_CHECK(this, vk_.vkCreateQueryPool(device_, &create, nullptr, &pool.pool))) return false;
    for (uint32_t i = info.query_pool_size; i > 0; --i) pool.free_slots.push_back(i - 1);
  }
  return true;
}

RenderDevice::~RenderDevice() {
  {
    std::lock_guard lock(jobs_mutex_);
    stopping_ = true;
  }
  jobs_ready_.notify_all();
  for (std::thread& thread : compile_threads_) thread.join();
  if (device_ != VK_NULL_HANDLE) {
    vk_.vkDeviceWaitIdle(device_);
    context_.reset();
    samplers_.clear();
    ReleaseStaleResources(true);
    for (auto& [key, part] : parts_) vk_.vkDestroyPipeline(device_, part.pipeline, nullptr);
    for (QueryPool& pool : query_pools_) {
      if (pool.pool != VK_NULL_HANDLE) vk_.vkDestroyQueryPool(device_, pool.pool, nullptr);
    }
    for (VkDescriptorPool pool : descriptor_pools_) vk_.vkDestroyDescriptorPool(device_, pool, nullptr);
    render_passes_.reset();
    if (queue_fence_ != VK_NULL_HANDLE) vk_.vkDestroySemaphore(device_, queue_fence_, nullptr);
    memory_.reset();
    vk_.vkDestroyDevice(device_, nullptr);
  }
  if (messenger_ != VK_NULL_HANDLE) vkDestroyDebugUtilsMessengerEXT(instance_, messenger_, nullptr);
  if (instance_ != VK_NULL_HANDLE) vkDestroyInstance(instance_, nullptr);
}

void RenderDevice::MarkLost() { lost_.store(true); }

uint64_t RenderDevice::CompletedFenceValue() const {
  uint64_t value = 0;
  if (vk_.vkGetSemaphoreCounterValue(device_, queue_fence_, &value) != VK_SUCCESS) return 0;
  return value;
}

uint64_t RenderDevice::Submit(const std::vector<VkCommandBuffer>& command_buffers,
                              const std::vector<VkSemaphore>& wait_semaphores,
                              const std::vector<VkPipelineStageFlags>& wait_stages,
                              const std::vector<uint64_t>& wait_values,
                              std::vector<VkSemaphore> signal_semaphores,
                              std::vector<uint64_t> signal_values) {
  std::lock_guard lock(queue_mutex_);
  uint64_t value = next_fence_value_.load();
  signal_semaphores.push_back(queue_fence_);
  signal_values.push_back(value);
  VkTimelineSemaphoreSubmitInfo timeline = MakeVk<VkTimelineSemaphoreSubmitInfo>(VK_STRUCTURE_TYPE_TIMELINE_SEMAPHORE_SUBMIT_INFO);
  timeline.waitSemaphoreValueCount = static_cast<uint32_t>(wait_values.size());
  timeline.pWaitSemaphoreValues = wait_values.data();
  timeline.signalSemaphoreValueCount = static_cast<uint32_t>(signal_values.size());
  timeline.pSignalSemaphoreValues = signal_values.data();
  VkSubmitInfo submit = MakeVk<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO, &timeline);
  submit.commandBufferCount = static_cast<uint32_t>(command_buffers.size());
  submit.pCommandBuffers = command_buffers.data();
  submit.waitSemaphoreCount = static_cast<uint32_t>(wait_semaphores.size());
  submit.pWaitSemaphores = wait_semaphores.data();
  submit.pWaitDstStageMask = wait_stages.data();
  submit.signalSemaphoreCount = static_cast<uint32_t>(signal_semaphores.size());
  submit.pSignalSemaphores = signal_semaphores.data();
  if (!BREVANE_VK_CHECK(this, vk_.vkQueueSubmit(queue_, 1, &submit, VK_NULL_HANDLE))) return 0;
  next_fence_value_.store(value + 1);
  return value;
}

bool RenderDevice::WaitForFenceValue(uint64_t value) {
  VkSemaphoreWaitInfo wait = MakeVk<VkSemaphoreWaitInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO);
  wait.semaphoreCount = 1;
  wait.pSemaphores = &queue_fence_;
  wait.pValues = &value;
  return BREVANE_VK_CHECK(this, vk_.vkWaitSemaphores(device_, &wait, UINT64_MAX));
}

void RenderDevice::WaitIdle() {
  std::lock_guard lock(queue_mutex_);
  BREVANE_VK_CHECK(this, vk_.vkQueueWaitIdle(queue_));
}

void RenderDevice::ReleaseWhenUnused(std::function<void()> destroy) {
  std::lock_guard lock(release_mutex_);
  releases_.emplace_back(next_fence_value_.load(), std::move(destroy));
}

void RenderDevice::ReleaseStaleResources(bool force) {
  if (force) WaitIdle();
  uint64_t completed = force ? UINT64_MAX : CompletedFenceValue();
  // A release can let go of further objects (a binding holds its buffers): run until none is due.
  for (;;) {
    std::deque<std::function<void()>> due;
    {
      std::lock_guard lock(release_mutex_);
      while (!releases_.empty() && releases_.front().first <= completed) {
        due.push_back(std::move(releases_.front().second));
        releases_.pop_front();
      }
    }
    if (due.empty()) return;
    for (auto& destroy : due) destroy();
  }
}

void RenderDevice::RunAsync(std::function<void()> job) {
  {
    std::lock_guard lock(jobs_mutex_);
    jobs_.push_back(std::move(job));
  }
  jobs_ready_.notify_one();
}

void RenderDevice::CompileThreadMain() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(jobs_mutex_);
      jobs_ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

PipelineLibraryStatistics RenderDevice::PipelineLibraryStats() const {
  PipelineLibraryStatistics stats;
  stats.parts_made = library_counters_.parts_made.load();
  stats.parts_reused = library_counters_.parts_reused.load();
  stats.pipelines_linked = library_counters_.pipelines_linked.load();
  stats.pipelines_replaced = library_counters_.pipelines_replaced.load();
  stats.made_whole = library_counters_.made_whole.load();
  return stats;
}

VkQueryPool RenderDevice::query_pool(QueryType type) const { return query_pools_[QueryPoolIndex(type)].pool; }

int32_t RenderDevice::AllocateQuerySlot(QueryType type) {
  std::lock_guard lock(query_mutex_);
  QueryPool& pool = query_pools_[QueryPoolIndex(type)];
  if (pool.free_slots.empty()) return -1;
  uint32_t slot = pool.free_slots.back();
  pool.free_slots.pop_back();
  return static_cast<int32_t>(slot);
}

void RenderDevice::FreeQuerySlot(QueryType type, uint32_t slot) {
  std::lock_guard lock(query_mutex_);
  query_pools_[QueryPoolIndex(type)].free_slots.push_back(slot);
}

VkDescriptorSet RenderDevice::AllocateDescriptorSet(VkDescriptorSetLayout layout) {
  std::lock_guard lock(descriptor_mutex_);
  VkDescriptorSetAllocateInfo allocate = MakeVk<VkDescriptorSetAllocateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO);
  allocate.descriptorSetCount = 1;
  allocate.pSetLayouts = &layout;
  VkDescriptorSet set = VK_NULL_HANDLE;
  for (VkDescriptorPool pool : descriptor_pools_) {
    allocate.descriptorPool = pool;
    if (vk_.vkAllocateDescriptorSets(device_, &allocate, &set) == VK_SUCCESS) {
      descriptor_set_pools_[set] = pool;
      return set;
    }
  }
  // Every pool is full: open another.
  constexpr uint32_t kSets = 1024;
  const VkDescriptorPoolSize sizes[] = {
      {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, kSets * 8},
      {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, kSets * 4},
      {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kSets * 16},
      {VK_DESCRIPTOR_TYPE_SAMPLER, kSets * 8},
      {VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, kSets * 2},
      {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, kSets * 2},
  };
  VkDescriptorPoolCreateInfo create = MakeVk<VkDescriptorPoolCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO);
  create.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
  create.maxSets = kSets;
  create.poolSizeCount = static_cast<uint32_t>(std::size(sizes));
  create.pPoolSizes = sizes;
  VkDescriptorPool pool = VK_NULL_HANDLE;
  if (!BREVANE_VK_CHECK(this, vk_.vkCreateDescriptorPool(device_, &create, nullptr, &pool))) return VK_NULL_HANDLE;
  descriptor_pools_.push_back(pool);
  allocate.descriptorPool = pool;
  if (!BREVANE_VK_CHECK(this, vk_.vkAllocateDescriptorSets(device_, &allocate, &set))) return VK_NULL_HANDLE;
  descriptor_set_pools_[set] = pool;
  return set;
}

void RenderDevice::FreeDescriptorSet(VkDescriptorSet set) {
  std::lock_guard lock(descriptor_mutex_);
  auto it = descriptor_set_pools_.find(set);
  if (it == descriptor_set_pools_.end()) return;
  vk_.vkFreeDescriptorSets(device_, it->second, 1, &set);
  descriptor_set_pools_.erase(it);
}

}  // namespace brevane::gfx
