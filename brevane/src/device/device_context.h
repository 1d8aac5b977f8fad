#pragma once
// The immediate context: records state changes, draws, dispatches, copies, clears and queries
// into command buffers and submits them at Flush. Render targets are drawn with dynamic rendering
// (or, on devices without it, render pass objects), begun at the first draw or clear and ended by
// anything that cannot run inside it. Resource
// states are tracked per buffer and texture and barriers computed from them.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "device/dynamic_heap.h"
#include "device/graphics_types.h"
#include "device/memory_allocator.h"
#include "device/vulkan_api.h"

namespace brevane::gfx {

class Buffer;
class Fence;
class PipelineState;
class Query;
class RenderDevice;
class ShaderResourceBinding;
class Texture;
class TextureView;
struct TextureSubresourceData;

enum class ClearFlags : uint8_t { kNone = 0, kDepth = 1, kStencil = 2 };
BREVANE_GFX_FLAGS(ClearFlags)

enum class MapType : uint8_t { kRead, kWrite };
enum class MapFlags : uint8_t { kNone, kDiscard };

struct DrawAttribs {
  uint32_t num_vertices = 0;
  uint32_t num_instances = 1;
  uint32_t start_vertex = 0;
  uint32_t first_instance = 0;
};

struct DrawIndexedAttribs {
  uint32_t num_indices = 0;
  ValueType index_type = ValueType::kUint32;
  uint32_t num_instances = 1;
  uint32_t first_index = 0;
  int32_t base_vertex = 0;
  uint32_t first_instance = 0;
};

struct DispatchComputeAttribs {
  uint32_t thread_group_count_x = 1;
  uint32_t thread_group_count_y = 1;
  uint32_t thread_group_count_z = 1;
};

struct CopyTextureAttribs {
  Texture* src = nullptr;
  uint32_t src_mip = 0;
  uint32_t src_slice = 0;
  const Box* src_box = nullptr;  // null: the whole subresource
  Texture* dst = nullptr;
  uint32_t dst_mip = 0;
  uint32_t dst_slice = 0;
  uint32_t dst_x = 0, dst_y = 0, dst_z = 0;
  TransitionMode mode = TransitionMode::kTransition;
};

struct StateTransitionDesc {
  Texture* texture = nullptr;
  Buffer* buffer = nullptr;
  ResourceState new_state = ResourceState::kUnknown;
};

class DeviceContext {
 public:
  static std::unique_ptr<DeviceContext> Create(RenderDevice& device, uint64_t heap_size, uint64_t heap_page_size);
  ~DeviceContext();
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;

  // Targets: up to 8 colour views and a depth view (either may be absent).
  void SetRenderTargets(uint32_t count, TextureView* const* render_targets, TextureView* depth_stencil,
                        TransitionMode mode);
  void ClearRenderTarget(TextureView* view, const float rgba[4], TransitionMode mode);
  void ClearDepthStencil(TextureView* view, ClearFlags flags, float depth, uint8_t stencil, TransitionMode mode);
  void SetViewports(uint32_t count, const Viewport* viewports);
  void SetScissorRects(uint32_t count, const Rect* rects);
  void SetStencilRef(uint32_t reference);
  void SetBlendFactors(const float factors[4]);

  void SetPipelineState(PipelineState* pipeline);
  // Binds the binding's objects to the pipeline set next to it; with kTransition the objects are
  // moved into states shaders can read or write first.
  void CommitShaderResources(ShaderResourceBinding* binding, TransitionMode mode);
  void SetVertexBuffers(uint32_t start_slot, uint32_t count, Buffer* const* buffers, const uint64_t* offsets,
                        TransitionMode mode);
  void SetIndexBuffer(Buffer* buffer, uint64_t offset, TransitionMode mode);

  // False (nothing recorded) when the pipeline is not ready or bindings are missing.
  bool Draw(const DrawAttribs& attribs);
  bool DrawIndexed(const DrawIndexedAttribs& attribs);
  bool DispatchCompute(const DispatchComputeAttribs& attribs);

  void CopyBuffer(Buffer& src, uint64_t src_offset, Buffer& dst, uint64_t dst_offset, uint64_t size,
                  TransitionMode mode);
  void CopyTexture(const CopyTextureAttribs& attribs);
  // Copies one subresource into a buffer, rows packed without gaps.
  void CopyTextureToBuffer(Texture& src, uint32_t mip, uint32_t slice, Buffer& dst, uint64_t dst_offset,
                           TransitionMode mode);
  // Copies a buffer's rows into a region of one subresource: rows of blocks `row_stride` bytes
  // apart, `rows` rows of blocks per depth slice.
  void CopyBufferToTexture(Buffer& src, uint64_t src_offset, uint32_t row_stride, uint32_t rows, Texture& dst,
                           uint32_t mip, uint32_t slice, const Box& box, TransitionMode mode);
  void UpdateBuffer(Buffer& buffer, uint64_t offset, uint64_t size, const void* data, TransitionMode mode);
  void UpdateTexture(Texture& texture, uint32_t mip, uint32_t slice, const Box& box, const TextureSubresourceData& data,
                     TransitionMode mode);
  // Dynamic buffers: write with kDiscard (fresh memory each time). Staging buffers: read or write.
  void* MapBuffer(Buffer& buffer, MapType type, MapFlags flags);
  void UnmapBuffer(Buffer& buffer, MapType type);
  void FlushMappedMemory(const Allocation& allocation, uint64_t offset, uint64_t size);

  void TransitionResourceStates(uint32_t count, const StateTransitionDesc* transitions);

  void BeginQuery(Query* query);
  void EndQuery(Query* query);

  // The fence takes the value when the GPU has done everything recorded before the next Flush.
  void EnqueueSignal(Fence* fence, uint64_t value);
  // Submits what was recorded. Returns the queue fence value of the submission (0 when there was
  // nothing to submit).
  uint64_t Flush();
  // Ends a frame: returns upload memory and releases objects the GPU is done with.
  void FinishFrame();
  void WaitForIdle();

  // For the swap chain: semaphores the next submission waits on and signals.
  void AddWaitSemaphore(VkSemaphore semaphore, VkPipelineStageFlags stage);
  void AddSignalSemaphore(VkSemaphore semaphore);
  // The command buffer being recorded, with any rendering ended (for work beside the layer).
  VkCommandBuffer CommandBufferOutsideRendering();

  // Counters since creation.
  uint64_t draw_count() const { return draws_; }
  uint64_t submission_count() const { return submissions_; }

 private:
  explicit DeviceContext(RenderDevice& device);
  bool Initialize(uint64_t heap_size, uint64_t heap_page_size);
  VkCommandBuffer Cmd();
  void EndRendering();
  bool BeginRendering();
  // Without dynamic rendering: a render pass and framebuffer for the bound targets.
  bool BeginRenderPass(uint32_t width, uint32_t height);
  bool PrepareGraphics();
  bool BindDescriptors(VkPipelineBindPoint bind_point);
  DynamicAllocation AllocateUpload(uint64_t size, uint64_t alignment);
  void HostReadBarrier();

  RenderDevice& device_;
  const VolkDeviceTable& vk_;
  std::unique_ptr<DynamicHeap> heap_;

  struct CommandBuffer {
    VkCommandPool pool = VK_NULL_HANDLE;
    VkCommandBuffer buffer = VK_NULL_HANDLE;
    uint64_t fence_value = 0;
  };
  std::deque<CommandBuffer> in_flight_;
  std::vector<CommandBuffer> free_;
  CommandBuffer current_;
  bool recording_ = false;

  std::vector<VkSemaphore> wait_semaphores_;
  std::vector<VkPipelineStageFlags> wait_stages_;
  std::vector<VkSemaphore> signal_semaphores_;
  std::vector<uint64_t> signal_values_;
  std::vector<std::shared_ptr<void>> signal_refs_;

  // Targets.
  std::array<std::shared_ptr<TextureView>, 8> render_targets_{};
  uint32_t render_target_count_ = 0;
  std::shared_ptr<TextureView> depth_stencil_;
  bool rendering_ = false;
  VkExtent2D render_extent_{};

  // Pipeline state.
  PipelineState* pipeline_ = nullptr;
  std::shared_ptr<PipelineState> pipeline_ref_;
  VkPipeline bound_pipeline_ = VK_NULL_HANDLE;
  ShaderResourceBinding* binding_ = nullptr;
  std::shared_ptr<ShaderResourceBinding> binding_ref_;
  VkDescriptorSet bound_set_[2] = {};
  VkPipelineLayout bound_layout_[2] = {};
  std::vector<uint32_t> bound_offsets_[2];
  std::vector<uint32_t> offsets_scratch_;
  std::array<Buffer*, 8> vertex_buffers_{};
  std::array<uint64_t, 8> vertex_offsets_{};
  std::array<uint64_t, 8> bound_vertex_versions_{};
  std::array<VkBuffer, 8> bound_vertex_handles_{};
  uint32_t vertex_buffer_count_ = 0;
  Buffer* index_buffer_ = nullptr;
  uint64_t index_offset_ = 0;
  ValueType bound_index_type_ = ValueType::kUint32;
  VkBuffer bound_index_handle_ = VK_NULL_HANDLE;
  uint64_t bound_index_version_ = ~0ull;
  uint64_t bound_index_offset_ = ~0ull;
  Viewport viewport_{};
  bool viewport_set_ = false;
  bool viewport_dirty_ = true;
  Rect scissor_{};
  bool scissor_set_ = false;
  bool scissor_dirty_ = true;
  bool scissor_full_ = false;
  uint32_t stencil_ref_ = 0;
  bool stencil_dirty_ = true;
  float blend_factors_[4] = {0, 0, 0, 0};
  bool blend_dirty_ = true;

  uint64_t draws_ = 0;
  uint64_t submissions_ = 0;
};

}  // namespace brevane::gfx
