#pragma once
// Graphics and compute pipeline states: shaders, fixed-function state and the resource layout
// (shared signatures, or a layout of the pipeline's own built from its shaders). Creation may run
// on the device's compilation threads; a graphics pipeline may also be linked from library parts
// at once and replaced by its whole pipeline when that is compiled.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/graphics_types.h"
#include "device/resource_signature.h"
#include "device/vulkan_api.h"

namespace brevane::gfx {

class RenderDevice;
class Shader;
class PipelineStateCache;
class ShaderResourceBinding;

enum class PipelineFlags : uint32_t {
  kNone = 0,
  kAsynchronous = 1u << 0,             // compile on the device's threads; poll GetStatus
  kIgnoreMissingVariables = 1u << 1,   // layout variables the shaders lack are no error
  kLinkFromLibrary = 1u << 2,          // link from pipeline-library parts where the device can
};
BREVANE_GFX_FLAGS(PipelineFlags)

enum class PipelineStatus : uint8_t { kUninitialized, kCompiling, kReady, kFailed };

struct BlendTargetDesc {
  bool blend_enable = false;
  BlendFactor src_blend = BlendFactor::kOne;
  BlendFactor dest_blend = BlendFactor::kZero;
  BlendOp blend_op = BlendOp::kAdd;
  BlendFactor src_blend_alpha = BlendFactor::kOne;
  BlendFactor dest_blend_alpha = BlendFactor::kZero;
  BlendOp blend_op_alpha = BlendOp::kAdd;
  ColorMask write_mask = ColorMask::kAll;
};

struct BlendStateDesc {
  bool alpha_to_coverage = false;
  bool independent_blend = false;  // else every target takes target 0's state
  std::array<BlendTargetDesc, 8> targets{};
};

struct RasterizerDesc {
  FillMode fill_mode = FillMode::kSolid;
  CullMode cull_mode = CullMode::kBack;
  bool front_counter_clockwise = false;
  bool depth_clip_enable = true;
  bool scissor_enable = false;  // scissors are always set by the context; kept for the description
  bool antialiased_lines = false;
  int32_t depth_bias = 0;
  float depth_bias_clamp = 0;
  float slope_scaled_depth_bias = 0;
};

struct StencilOpDesc {
  StencilOp fail = StencilOp::kKeep;
  StencilOp depth_fail = StencilOp::kKeep;
  StencilOp pass = StencilOp::kKeep;
  ComparisonFunc func = ComparisonFunc::kAlways;
};

struct DepthStencilDesc {
  bool depth_enable = true;
  bool depth_write_enable = true;
  ComparisonFunc depth_func = ComparisonFunc::kLess;
  bool stencil_enable = false;
  uint8_t stencil_read_mask = 0xFF;
  uint8_t stencil_write_mask = 0xFF;
  StencilOpDesc front;
  StencilOpDesc back;
};

enum class VertexValueType : uint8_t { kFloat32, kFloat16, kUint32, kInt32, kUint16, kInt16, kUint8, kInt8 };

struct LayoutElement {
  uint32_t input_index = 0;  // shader location
  uint32_t buffer_slot = 0;
  uint32_t num_components = 4;
  VertexValueType value_type = VertexValueType::kFloat32;
  bool normalized = false;
  uint32_t relative_offset = 0;
  uint32_t stride = 0;
  bool per_instance = false;
};

// A stage's variable of a layout of the pipeline's own.
struct ShaderResourceVariableDesc {
  ShaderType stages = ShaderType::kUnknown;
  std::string name;
  VariableType type = VariableType::kMutable;
};

struct PipelineResourceLayoutDesc {
  VariableType default_variable_type = VariableType::kStatic;
  std::vector<ShaderResourceVariableDesc> variables;
};

struct GraphicsPipelineDesc {
  std::string name;
  PipelineFlags flags = PipelineFlags::kNone;
  std::shared_ptr<Shader> vs;
  std::shared_ptr<Shader> ps;  // may be null
  std::vector<LayoutElement> input_layout;
  PrimitiveTopology topology = PrimitiveTopology::kTriangleList;
  BlendStateDesc blend;
  uint32_t sample_mask = 0xFFFFFFFF;
  RasterizerDesc rasterizer;
  DepthStencilDesc depth_stencil;
  uint8_t num_render_targets = 0;
  std::array<TextureFormat, 8> rtv_formats{};
  TextureFormat dsv_format = TextureFormat::kUnknown;
  uint8_t sample_count = 1;
  // Shared signatures; when empty, the pipeline's own layout from its shaders and `layout`.
  std::vector<std::shared_ptr<PipelineResourceSignature>> signatures;
  PipelineResourceLayoutDesc layout;
  PipelineStateCache* cache = nullptr;
};

struct ComputePipelineDesc {
  std::string name;
  PipelineFlags flags = PipelineFlags::kNone;
  std::shared_ptr<Shader> cs;
  std::vector<std::shared_ptr<PipelineResourceSignature>> signatures;
  PipelineResourceLayoutDesc layout;
  PipelineStateCache* cache = nullptr;
};

class PipelineState : public std::enable_shared_from_this<PipelineState> {
 public:
  PipelineState(RenderDevice& device, std::string name, bool compute);
  ~PipelineState();
  PipelineState(const PipelineState&) = delete;
  PipelineState& operator=(const PipelineState&) = delete;

  const std::string& name() const { return name_; }
  bool is_compute() const { return compute_; }
  // Without waiting unless asked; kReady once the pipeline can be used.
  PipelineStatus GetStatus(bool wait = false);
  // The pipeline to bind now (a linked one until its whole pipeline replaces it).
  VkPipeline vk_pipeline() const { return pipeline_.load(); }
  VkPipelineLayout vk_layout() const { return layout_; }
  const std::vector<std::shared_ptr<PipelineResourceSignature>>& signatures() const { return signatures_; }
  // Whether the pipeline was linked from parts (and, later, whether its whole pipeline replaced it).
  bool linked_from_parts() const { return linked_; }
  // Whether the pipeline tests against scissor rectangles (else the whole target is drawn).
  bool scissor_enabled() const { return graphics_desc_ != nullptr && graphics_desc_->rasterizer.scissor_enable; }
  bool replaced_by_whole() const { return replaced_.load(); }

  // Own layouts: the static variables, and bindings made from the layout.
  ShaderResourceVariable* GetStaticVariableByName(ShaderType stage, const std::string& name);
  std::shared_ptr<ShaderResourceBinding> CreateShaderResourceBinding(bool init_static_resources);
  void InitializeStaticSRBResources(ShaderResourceBinding& binding) const;

  // Used by the device's factories.
  bool InitializeGraphics(const GraphicsPipelineDesc& desc);
  bool InitializeCompute(const ComputePipelineDesc& desc);

 private:
  struct StageModule {
    ShaderType stage;
    std::vector<uint32_t> words;
    std::string entry;
  };
  bool BuildLayout(const std::vector<std::shared_ptr<PipelineResourceSignature>>& signatures,
                   const PipelineResourceLayoutDesc& layout, PipelineFlags flags,
                   const std::vector<const Shader*>& shaders);
  bool CompileGraphics(bool whole_only);
  bool CompileWhole(VkPipeline* out);
  bool LinkFromParts(VkPipeline* out);
  bool CompileCompute();
  VkShaderModule MakeModule(const StageModule& module);
  void Finish(VkPipeline pipeline, bool ok);

  RenderDevice& device_;
  std::string name_;
  bool compute_;
  std::vector<std::shared_ptr<PipelineResourceSignature>> signatures_;
  std::shared_ptr<PipelineResourceSignature> own_signature_;
  VkPipelineLayout layout_ = VK_NULL_HANDLE;
  std::vector<StageModule> modules_;
  std::unique_ptr<GraphicsPipelineDesc> graphics_desc_;
  VkPipelineCache cache_ = VK_NULL_HANDLE;
  std::atomic<VkPipeline> pipeline_{VK_NULL_HANDLE};
  std::atomic<PipelineStatus> status_{PipelineStatus::kUninitialized};
  std::atomic<bool> replaced_{false};
  bool linked_ = false;
  std::mutex wait_mutex_;
  std::condition_variable wait_ready_;
  std::atomic<int> jobs_in_flight_{0};
};

}  // namespace brevane::gfx
