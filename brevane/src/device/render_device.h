#pragma once
// The render device: the Vulkan instance, the physical device chosen, the logical device with its
// one graphics queue, the memory allocator, the caches keyed by description, and the factories of
// every other object of the layer. Objects keep a plain pointer to their device, which outlives them.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "device/graphics_types.h"
#include "device/memory_allocator.h"
#include "device/render_pass_cache.h"
#include "device/vulkan_api.h"

namespace brevane::gfx {

class Buffer;
class DeviceContext;
class Fence;
class PipelineResourceSignature;
class PipelineState;
class PipelineStateCache;
class Query;
class Sampler;
class Shader;
class SwapChain;
class Texture;
struct BufferDesc;
struct ComputePipelineDesc;
struct GraphicsPipelineDesc;
struct NativeWindow;
struct PipelineResourceSignatureDesc;
struct SamplerDesc;
struct ShaderCreateInfo;
struct SwapChainDesc;
struct TextureDesc;
struct TextureSubresourceData;
enum class QueryType : uint8_t;

// Optional abilities a device is asked for, and (after creation) the ones it has: kEnabled or
// kDisabled.
struct DeviceFeatures {
  FeatureState wireframe_fill = FeatureState::kDisabled;
  FeatureState occlusion_queries = FeatureState::kDisabled;
  FeatureState duration_queries = FeatureState::kDisabled;  // timestamps, also in pairs
  FeatureState depth_bias_clamp = FeatureState::kDisabled;
  FeatureState depth_clamp = FeatureState::kDisabled;
  FeatureState independent_blend = FeatureState::kDisabled;
  FeatureState texture_compression_bc = FeatureState::kDisabled;
  FeatureState shader_float16 = FeatureState::kDisabled;
  FeatureState async_shader_compilation = FeatureState::kDisabled;
  FeatureState pixel_shader_interlock = FeatureState::kDisabled;
  // Vulkan-specific.
  FeatureState dynamic_rendering = FeatureState::kDisabled;
  FeatureState host_image_copy = FeatureState::kDisabled;
};

struct EngineCreateInfo {
  DeviceFeatures features;
  // Index into the physical devices as the loader lists them; -1 takes the default (a discrete
  // GPU before an integrated one before any other).
  int adapter_index = -1;
  // Turns on the Khronos validation layer; every message it gives is reported as an error and
  // counted (see ValidationMessageCount).
  bool enable_validation = false;
  uint32_t async_compile_threads = 4;
  uint32_t query_pool_size = 4096;  // occlusion queries; timestamps get as many
  uint64_t dynamic_heap_size = 256ull << 20;
  uint64_t dynamic_heap_page_size = 1ull << 20;
  // Further device extensions, and a chain of feature structures to pass with them.
  std::vector<std::string> device_extensions;
  void* device_extension_features = nullptr;
};

struct AdapterInfo {
  std::string description;
  uint32_t vendor_id = 0;
  uint32_t device_id = 0;
  uint32_t driver_version = 0;
  uint32_t api_version = 0;
  VkPhysicalDeviceType type = VK_PHYSICAL_DEVICE_TYPE_OTHER;
  std::array<uint8_t, VK_UUID_SIZE> pipeline_cache_uuid{};
  VkPhysicalDeviceLimits limits{};
};

// Graphics pipelines linked from pipeline-library parts: counts since the device was created.
struct PipelineLibraryStatistics {
  uint32_t parts_made = 0;
  uint32_t parts_reused = 0;
  uint32_t pipelines_linked = 0;
  uint32_t pipelines_replaced = 0;  // by their whole pipeline, compiled behind them
  uint32_t made_whole = 0;          // for want of parts
};

class RenderDevice {
 public:
  // Creates the device and its immediate context. Null (with a reported message) when Vulkan,
  // a suitable physical device, or a required feature is missing.
  static std::shared_ptr<RenderDevice> Create(const EngineCreateInfo& info);
  ~RenderDevice();
  RenderDevice(const RenderDevice&) = delete;
  RenderDevice& operator=(const RenderDevice&) = delete;

  DeviceContext* immediate_context() const { return context_.get(); }
  const AdapterInfo& adapter() const { return adapter_; }
  const DeviceFeatures& features() const { return features_; }
  bool dynamic_rendering() const { return features_.dynamic_rendering == FeatureState::kEnabled; }
  bool graphics_pipeline_library() const { return graphics_pipeline_library_; }
  // Whether swap chains can be made (the device has VK_KHR_swapchain).
  bool presents() const { return presents_; }
  bool lost() const { return lost_.load(); }
  void MarkLost();

  // Vulkan handles, for code that talks to Vulkan beside the layer.
  VkInstance vk_instance() const { return instance_; }
  VkPhysicalDevice vk_physical_device() const { return physical_device_; }
  VkDevice vk_device() const { return device_; }
  VkQueue vk_queue() const { return queue_; }
  uint32_t queue_family() const { return queue_family_; }
  const VolkDeviceTable& vk() const { return vk_; }
  bool HasInstanceExtension(const char* name) const;

  // Factories. Each returns null and reports why when creation fails.
  std::shared_ptr<Buffer> CreateBuffer(const BufferDesc& desc, const void* initial_data = nullptr);
  std::shared_ptr<Texture> CreateTexture(const TextureDesc& desc,
                                         const TextureSubresourceData* initial_data = nullptr,
                                         uint32_t initial_data_count = 0);
  // Samplers are cached: the same description gives the same object.
  std::shared_ptr<Sampler> CreateSampler(const SamplerDesc& desc);
  std::shared_ptr<Shader> CreateShader(const ShaderCreateInfo& info);
  std::shared_ptr<PipelineResourceSignature> CreatePipelineResourceSignature(
      const PipelineResourceSignatureDesc& desc);
  std::shared_ptr<PipelineState> CreateGraphicsPipelineState(const GraphicsPipelineDesc& desc);
  std::shared_ptr<PipelineState> CreateComputePipelineState(const ComputePipelineDesc& desc);
  std::shared_ptr<PipelineStateCache> CreatePipelineStateCache(const void* data, size_t size);
  std::shared_ptr<Fence> CreateFence(const char* name);
  std::shared_ptr<Query> CreateQuery(QueryType type, const char* name);
  std::shared_ptr<SwapChain> CreateSwapChain(const SwapChainDesc& desc, const NativeWindow* window);

  // Submission bookkeeping: each queue submission signals the queue fence with the next value.
  uint64_t NextFenceValue() const { return next_fence_value_.load(); }
  uint64_t CompletedFenceValue() const;
  // Submits command buffers, waits and signals in one batch, adding the queue fence's next value
  // to the signals. Returns that value, or 0 when the submission failed.
  uint64_t Submit(const std::vector<VkCommandBuffer>& command_buffers,
                  const std::vector<VkSemaphore>& wait_semaphores,
                  const std::vector<VkPipelineStageFlags>& wait_stages,
                  const std::vector<uint64_t>& wait_values,
                  std::vector<VkSemaphore> signal_semaphores, std::vector<uint64_t> signal_values);
  // Holds the queue (for presents and status reads).
  std::unique_lock<std::mutex> LockQueue() { return std::unique_lock(queue_mutex_); }
  bool WaitForFenceValue(uint64_t value);
  void WaitIdle();

  // Destroys a Vulkan object once the GPU has finished every submission made so far, including
  // the one being recorded.
  void ReleaseWhenUnused(std::function<void()> destroy);
  // Runs the releases whose submissions completed; `force` waits for the GPU first.
  void ReleaseStaleResources(bool force = false);

  MemoryAllocator& memory() { return *memory_; }
  // Render passes and framebuffers, for drawing without dynamic rendering.
  RenderPassCache& render_passes() { return *render_passes_; }
  MemoryStatistics MemoryStats() const { return memory_->Statistics(); }

  // Runs a job on the pipeline-compilation threads.
  void RunAsync(std::function<void()> job);

  PipelineLibraryStatistics PipelineLibraryStats() const;
  struct PipelineLibraryCounters {
    std::atomic<uint32_t> parts_made{0}, parts_reused{0}, pipelines_linked{0},
        pipelines_replaced{0}, made_whole{0};
  };
  PipelineLibraryCounters& library_counters() { return library_counters_; }

  // Messages the validation layer gave since creation.
  uint32_t ValidationMessageCount() const { return validation_messages_.load(); }
  void CountValidationMessage() { validation_messages_.fetch_add(1); }

  // Pools of the layer's queries: one per type, sized at creation.
  VkQueryPool query_pool(QueryType type) const;
  // A free slot of the type's pool, or -1.
  int32_t AllocateQuerySlot(QueryType type);
  void FreeQuerySlot(QueryType type, uint32_t slot);

  // Descriptor sets for resource bindings, from a growing list of pools.
  VkDescriptorSet AllocateDescriptorSet(VkDescriptorSetLayout layout);
  void FreeDescriptorSet(VkDescriptorSet set);

  // Pipeline-library parts shared by the pipelines that match them (owned by the device).
  struct PipelinePart {
    VkPipeline pipeline = VK_NULL_HANDLE;
  };
  std::mutex& parts_mutex() { return parts_mutex_; }
  std::unordered_map<uint64_t, PipelinePart>& parts() { return parts_; }

  uint64_t dynamic_heap_size() const { return dynamic_heap_size_; }

 private:
  RenderDevice() = default;
  bool Initialize(const EngineCreateInfo& info);
  bool CreateInstance(bool validation);
  bool ChoosePhysicalDevice(int index);
  bool CreateLogicalDevice(const EngineCreateInfo& info);
  bool CreateQueryPools(const EngineCreateInfo& info);
  void CompileThreadMain();

  VkInstance instance_ = VK_NULL_HANDLE;
  VkDebugUtilsMessengerEXT messenger_ = VK_NULL_HANDLE;
  VkPhysicalDevice physical_device_ = VK_NULL_HANDLE;
  VkDevice device_ = VK_NULL_HANDLE;
  VkQueue queue_ = VK_NULL_HANDLE;
  uint32_t queue_family_ = 0;
  VolkDeviceTable vk_{};
  std::vector<std::string> instance_extensions_;
  AdapterInfo adapter_;
  DeviceFeatures features_;
  bool graphics_pipeline_library_ = false;
  bool presents_ = false;
  std::atomic<bool> lost_{false};
  std::atomic<uint32_t> validation_messages_{0};
  uint64_t dynamic_heap_size_ = 0;
  uint64_t dynamic_heap_page_size_ = 0;

  std::unique_ptr<MemoryAllocator> memory_;
  std::unique_ptr<RenderPassCache> render_passes_;
  std::unique_ptr<DeviceContext> context_;

  std::mutex queue_mutex_;
  VkSemaphore queue_fence_ = VK_NULL_HANDLE;
  std::atomic<uint64_t> next_fence_value_{1};

  std::mutex release_mutex_;
  std::deque<std::pair<uint64_t, std::function<void()>>> releases_;

  std::mutex sampler_mutex_;
  std::unordered_map<std::string, std::shared_ptr<Sampler>> samplers_;

  std::mutex descriptor_mutex_;
  std::vector<VkDescriptorPool> descriptor_pools_;
  std::unordered_map<VkDescriptorSet, VkDescriptorPool> descriptor_set_pools_;

  struct QueryPool {
    VkQueryPool pool = VK_NULL_HANDLE;
    std::vector<uint32_t> free_slots;
  };
  std::mutex query_mutex_;
  std::array<QueryPool, 2> query_pools_{};  // occlusion, timestamp

  std::mutex parts_mutex_;
  std::unordered_map<uint64_t, PipelinePart> parts_;
  PipelineLibraryCounters library_counters_;

  std::mutex jobs_mutex_;
  std::condition_variable jobs_ready_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> compile_threads_;
};

}  // namespace brevane::gfx
