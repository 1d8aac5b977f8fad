#include "device/pipeline_state.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include <fmt/format.h>
#include <xxhash.h>

#include "device/format_info.h"
#include "device/pipeline_state_cache.h"
#include "device/render_device.h"
#include "device/shader.h"
#include "device/shader_resource_binding.h"
#include "device/vulkan_enums.h"

namespace brevane::gfx {
namespace {

bool KindFromShader(ShaderResourceKind kind, ResourceKind* out) {
  switch (kind) {
    case ShaderResourceKind::kUniformBuffer: *out = ResourceKind::kConstantBuffer; return true;
    case ShaderResourceKind::kStorageBufferReadOnly: *out = ResourceKind::kBufferSRV; return true;
    case ShaderResourceKind::kStorageBuffer: *out = ResourceKind::kBufferUAV; return true;
    case ShaderResourceKind::kSampledImage: *out = ResourceKind::kTextureSRV; return true;
    case ShaderResourceKind::kSampler: *out = ResourceKind::kSampler; return true;
    case ShaderResourceKind::kStorageImage: *out = ResourceKind::kTextureUAV; return true;
    default: return false;
  }
}

VkFormat VertexFormat(const LayoutElement& element) {
  static constexpr VkFormat kFloat32[] = {VK_FORMAT_R32_SFLOAT, VK_FORMAT_R32G32_SFLOAT, VK_FORMAT_R32G32B32_SFLOAT,
                                          VK_FORMAT_R32G32B32A32_SFLOAT};
  static constexpr VkFormat kFloat16[] = {VK_FORMAT_R16_SFLOAT, VK_FORMAT_R16G16_SFLOAT, VK_FORMAT_R16G16B16_SFLOAT,
                                          VK_FORMAT_R16G16B16A16_SFLOAT};
  static constexpr VkFormat kUint32[] = {VK_FORMAT_R32_UINT, VK_FORMAT_R32G32_UINT, VK_FORMAT_R32G32B32_UINT,
                                         VK_FORMAT_R32G32B32A32_UINT};
  static constexpr VkFormat kInt32[] = {VK_FORMAT_R32_SINT, VK_FORMAT_R32G32_SINT, VK_FORMAT_R32G32B32_SINT,
                                        VK_FORMAT_R32G32B32A32_SINT};
  static constexpr VkFormat kUint16[2][4] = {
      {VK_FORMAT_R16_UINT, VK_FORMAT_R16G16_UINT, VK_FORMAT_R16G16B16_UINT, VK_FORMAT_R16G16B16A16_UINT},
      {VK_FORMAT_R16_UNORM, VK_FORMAT_R16G16_UNORM, VK_FORMAT_R16G16B16_UNORM, VK_FORMAT_R16G16B16A16_UNORM}};
  static constexpr VkFormat kInt16[2][4] = {
      {VK_FORMAT_R16_SINT, VK_FORMAT_R16G16_SINT, VK_FORMAT_R16G16B16_SINT, VK_FORMAT_R16G16B16A16_SINT},
      {VK_FORMAT_R16_SNORM, VK_FORMAT_R16G16_SNORM, VK_FORMAT_R16G16B16_SNORM, VK_FORMAT_R16G16B16A16_SNORM}};
  static constexpr VkFormat kUint8[2][4] = {
      {VK_FORMAT_R8_UINT, VK_FORMAT_R8G8_UINT, VK_FORMAT_R8G8B8_UINT, VK_FORMAT_R8G8B8A8_UINT},
      {VK_FORMAT_R8_UNORM, VK_FORMAT_R8G8_UNORM, VK_FORMAT_R8G8B8_UNORM, VK_FORMAT_R8G8B8A8_UNORM}};
  static constexpr VkFormat kInt8[2][4] = {
      {VK_FORMAT_R8_SINT, VK_FORMAT_R8G8_SINT, VK_FORMAT_R8G8B8_SINT, VK_FORMAT_R8G8B8A8_SINT},
      {VK_FORMAT_R8_SNORM, VK_FORMAT_R8G8_SNORM, VK_FORMAT_R8G8B8_SNORM, VK_FORMAT_R8G8B8A8_SNORM}};
  uint32_t c = std::clamp(element.num_components, 1u, 4u) - 1;
  int n = element.normalized ? 1 : 0;
  switch (element.value_type) {
    case VertexValueType::kFloat32: return kFloat32[c];
    case VertexValueType::kFloat16: return kFloat16[c];
    case VertexValueType::kUint32: return kUint32[c];
    case VertexValueType::kInt32: return kInt32[c];
    case VertexValueType::kUint16: return kUint16[n][c];
    case VertexValueType::kInt16: return kInt16[n][c];
    case VertexValueType::kUint8: return kUint8[n][c];
    case VertexValueType::kInt8: return kInt8[n][c];
  }
  return VK_FORMAT_UNDEFINED;
}

// Appends the bytes that identify a part of a pipeline.
struct KeyWriter {
  std::vector<uint8_t> bytes;
  template <typename T>
  void Add(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof(T));
  }
  void AddWords(const std::vector<uint32_t>& words) {
    Add(words.size());
    const auto* p = reinterpret_cast<const uint8_t*>(words.data());
    bytes.insert(bytes.end(), p, p + words.size() * 4);
  }
  uint64_t Hash() const { return XXH3_64bits(bytes.data(), bytes.size()); }
};

// Every Vulkan structure of one graphics pipeline, filled from its description.
struct GraphicsState {
  std::vector<VkVertexInputBindingDescription> bindings;
  std::vector<VkVertexInputAttributeDescription> attributes;
  VkPipelineVertexInputStateCreateInfo vertex_input = MakeVk<VkPipelineVertexInputStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO);
  VkPipelineInputAssemblyStateCreateInfo input_assembly = MakeVk<VkPipelineInputAssemblyStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO);
  VkPipelineViewportStateCreateInfo viewport = MakeVk<VkPipelineViewportStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO);
  VkPipelineRasterizationStateCreateInfo rasterization = MakeVk<VkPipelineRasterizationStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO);
  VkPipelineMultisampleStateCreateInfo multisample = MakeVk<VkPipelineMultisampleStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO);
  VkPipelineDepthStencilStateCreateInfo depth_stencil = MakeVk<VkPipelineDepthStencilStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO);
  std::array<VkPipelineColorBlendAttachmentState, 8> blend_targets{};
  VkPipelineColorBlendStateCreateInfo blend = MakeVk<VkPipelineColorBlendStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO);
  std::array<VkFormat, 8> color_formats{};
  VkPipelineRenderingCreateInfo rendering = MakeVk<VkPipelineRenderingCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO);
  VkSampleMask sample_mask = 0;
  std::vector<VkDynamicState> dynamic_states;
  VkPipelineDynamicStateCreateInfo dynamic = MakeVk<VkPipelineDynamicStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO);

  GraphicsState(const GraphicsPipelineDesc& desc, const DeviceFeatures& features) {
    for (const LayoutElement& element : desc.input_layout) {
      auto found = std::find_if(bindings.begin(), bindings.end(),
                                [&](const VkVertexInputBindingDescription& b) { return b.binding == element.buffer_slot; });
      if (found == bindings.end()) {
        bindings.push_back({element.buffer_slot, element.stride,
                            element.per_instance ? VK_VERTEX_INPUT_RATE_INSTANCE : VK_VERTEX_INPUT_RATE_VERTEX});
      }
      attributes.push_back({element.input_index, element.buffer_slot, VertexFormat(element), element.relative_offset});
    }
    vertex_input.vertexBindingDescriptionCount = static_cast<uint32_t>(bindings.size());
    vertex_input.pVertexBindingDescriptions = bindings.data();
    vertex_input.vertexAttributeDescriptionCount = static_cast<uint32_t>(attributes.size());
    vertex_input.pVertexAttributeDescriptions = attributes.data();
    input_assembly.topology = TopologyOf(desc.topology);
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    const RasterizerDesc& r = desc.rasterizer;
    rasterization.polygonMode = r.fill_mode == FillMode::kWireframe && features.wireframe_fill == FeatureState::kEnabled
                                    ? VK_POLYGON_MODE_LINE
                                    : VK_POLYGON_MODE_FILL;
    rasterization.cullMode = CullModeOf(r.cull_mode);
    rasterization.frontFace = r.front_counter_clockwise ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE;
    rasterization.depthClampEnable = !r.depth_clip_enable && features.depth_clamp == FeatureState::kEnabled;
    rasterization.depthBiasEnable = r.depth_bias != 0 || r.slope_scaled_depth_bias != 0;
    rasterization.depthBiasConstantFactor = static_cast<float>(r.depth_bias);
    rasterization.depthBiasClamp = features.depth_bias_clamp == FeatureState::kEnabled ? r.depth_bias_clamp : 0;
    rasterization.depthBiasSlopeFactor = r.slope_scaled_depth_bias;
    rasterization.lineWidth = 1;
    sample_mask = desc.sample_mask;
    multisample.rasterizationSamples = static_cast<VkSampleCountFlagBits>(std::max<uint8_t>(1, desc.sample_count));
    multisample.pSampleMask = &sample_mask;
    multisample.alphaToCoverageEnable = desc.blend.alpha_to_coverage;
    const DepthStencilDesc& d = desc.depth_stencil;
    depth_stencil.depthTestEnable = d.depth_enable;
    depth_stencil.depthWriteEnable = d.depth_enable && d.depth_write_enable;
    depth_stencil.depthCompareOp = CompareOp(d.depth_func);
    depth_stencil.stencilTestEnable = d.stencil_enable;
    auto stencil = [&](const StencilOpDesc& op) {
      VkStencilOpState state{};
      state.failOp = StencilOpOf(op.fail);
      state.depthFailOp = StencilOpOf(op.depth_fail);
      state.passOp = StencilOpOf(op.pass);
      state.compareOp = CompareOp(op.func);
      state.compareMask = d.stencil_read_mask;
      state.writeMask = d.stencil_write_mask;
      return state;
    };
    depth_stencil.front = stencil(d.front);
    depth_stencil.back = stencil(d.back);
    depth_stencil.maxDepthBounds = 1;
    for (uint32_t i = 0; i < desc.num_render_targets && i < 8; ++i) {
      const BlendTargetDesc& t = desc.blend.targets[desc.blend.independent_blend ? i : 0];
      VkPipelineColorBlendAttachmentState& s = blend_targets[i];
      s.blendEnable = t.blend_enable;
      s.srcColorBlendFactor = BlendFactorOf(t.src_blend);
      s.dstColorBlendFactor = BlendFactorOf(t.dest_blend);
      s.colorBlendOp = BlendOpOf(t.blend_op);
      s.srcAlphaBlendFactor = BlendFactorOf(t.src_blend_alpha);
      s.dstAlphaBlendFactor = BlendFactorOf(t.dest_blend_alpha);
      s.alphaBlendOp = BlendOpOf(t.blend_op_alpha);
      s.colorWriteMask = static_cast<VkColorComponentFlags>(t.write_mask);
      color_formats[i] = GetFormatInfo(desc.rtv_formats[i]).vk_format;
    }
    blend.attachmentCount = desc.num_render_targets;
    blend.pAttachments = blend_targets.data();
    rendering.colorAttachmentCount = desc.num_render_targets;
    rendering.pColorAttachmentFormats = color_formats.data();
    const FormatInfo& depth = GetFormatInfo(desc.dsv_format);
    rendering.depthAttachmentFormat = depth.has_depth ? depth.vk_format : VK_FORMAT_UNDEFINED;
    rendering.stencilAttachmentFormat = depth.has_stencil ? depth.vk_format : VK_FORMAT_UNDEFINED;
    dynamic_states = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR, VK_DYNAMIC_STATE_STENCIL_REFERENCE,
                      VK_DYNAMIC_STATE_BLEND_CONSTANTS};
    dynamic.dynamicStateCount = static_cast<uint32_t>(dynamic_states.size());
    dynamic.pDynamicStates = dynamic_states.data();
  }
  GraphicsState(const GraphicsState&) = delete;
  GraphicsState& operator=(const GraphicsState&) = delete;
};

}  // namespace

PipelineState::PipelineState(RenderDevice& device, std::string name, bool compute)
    : device_(device), name_(std::move(name)), compute_(compute) {}

PipelineState::~PipelineState() {
  RenderDevice* device = &device_;
  VkPipeline pipeline = pipeline_.load();
  VkPipelineLayout layout = layout_;
  device_.ReleaseWhenUnused([device, pipeline, layout] {
    if (pipeline != VK_NULL_HANDLE) device->vk().vkDestroyPipeline(device->vk_device(), pipeline, nullptr);
    if (layout != VK_NULL_HANDLE) device->vk().vkDestroyPipelineLayout(device->vk_device(), layout, nullptr);
  });
}

PipelineStatus PipelineState::GetStatus(bool wait) {
  if (wait) {
    std::unique_lock lock(wait_mutex_);
    wait_ready_.wait(lock, [this] { return status_.load() != PipelineStatus::kCompiling; });
  }
  return status_.load();
}

void PipelineState::Finish(VkPipeline pipeline, bool ok) {
  pipeline_.store(pipeline);
  {
    std::lock_guard lock(wait_mutex_);
    status_.store(ok ? PipelineStatus::kReady : PipelineStatus::kFailed);
  }
  wait_ready_.notify_all();
}

bool PipelineState::BuildLayout(const std::vector<std::shared_ptr<PipelineResourceSignature>>& signatures,
                                const PipelineResourceLayoutDesc& layout, PipelineFlags flags,
                                const std::vector<const Shader*>& shaders) {
  for (const Shader* shader : shaders) modules_.push_back({shader->type(), shader->words(), shader->entry_point()});
  if (!signatures.empty()) {
    signatures_ = signatures;
    std::sort(signatures_.begin(), signatures_.end(),
              [](const auto& a, const auto& b) { return a->desc().binding_index < b->desc().binding_index; });
    for (size_t i = 0; i < signatures_.size(); ++i) {
      if (signatures_[i] == nullptr || signatures_[i]->desc().binding_index != i) {
        BREVANE_GFX_ERROR(fmt::format("{}: signatures must take binding indices 0 to {}", name_, signatures_.size() - 1));
        return false;
      }
    }
    for (size_t s = 0; s < shaders.size(); ++s) {
      for (const SpirvResource& resource : shaders[s]->resources()) {
        bool bound = false;
        for (const auto& signature : signatures_) {
          int index = signature->FindResource(shaders[s]->type(), resource.name);
          if (index < 0) continue;
          if (!PipelineResourceSignature::KindFits(resource.kind, signature->desc().resources[index].kind)) {
            BREVANE_GFX_ERROR(fmt::format("{}: \"{}\" of shader \"{}\" is of another kind in \"{}\"", name_,
                                          resource.name, shaders[s]->name(), signature->desc().name));
            return false;
          }
          PatchBinding(modules_[s].words, resource, signature->desc().binding_index, static_cast<uint32_t>(index));
          bound = true;
          break;
        }
        if (!bound) {
          BREVANE_GFX_ERROR(fmt::format("{}: \"{}\" of shader \"{}\" is in no signature of the pipeline", name_,
                                        resource.name, shaders[s]->name()));
          return false;
        }
      }
    }
  } else {
    PipelineResourceSignatureDesc own;
    own.name = name_ + " layout";
    std::vector<bool> variable_found(layout.variables.size(), false);
    for (size_t s = 0; s < shaders.size(); ++s) {
      ShaderType stage = shaders[s]->type();
      for (const SpirvResource& resource : shaders[s]->resources()) {
        PipelineResourceDesc entry;
        entry.name = resource.name;
        entry.stages = stage;
        entry.array_size = 1;
        if (!KindFromShader(resource.kind, &entry.kind) || resource.array_size != 1) {
          BREVANE_GFX_ERROR(fmt::format("{}: \"{}\" of shader \"{}\" is a resource kind the layer does not bind",
                                        name_, resource.name, shaders[s]->name()));
          return false;
        }
        entry.variable_type = layout.default_variable_type;
        for (size_t v = 0; v < layout.variables.size(); ++v) {
          if (HasAny(layout.variables[v].stages, stage) && layout.variables[v].name == resource.name) {
            entry.variable_type = layout.variables[v].type;
            variable_found[v] = true;
          }
        }
        PatchBinding(modules_[s].words, resource, 0, static_cast<uint32_t>(own.resources.size()));
        own.resources.push_back(std::move(entry));
      }
    }
    if (!HasAny(flags, PipelineFlags::kIgnoreMissingVariables)) {
      for (size_t v = 0; v < layout.variables.size(); ++v) {
        if (!variable_found[v]) {
          BREVANE_GFX_ERROR(fmt::format("{}: no shader has the variable \"{}\"", name_, layout.variables[v].name));
          return false;
        }
      }
    }
    own_signature_ = device_.CreatePipelineResourceSignature(own);
    if (own_signature_ == nullptr) return false;
    signatures_ = {own_signature_};
  }
  std::vector<VkDescriptorSetLayout> set_layouts;
  for (const auto& signature : signatures_) set_layouts.push_back(signature->vk_layout());
  VkPipelineLayoutCreateInfo create = MakeVk<VkPipelineLayoutCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
  create.setLayoutCount = static_cast<uint32_t>(set_layouts.size());
  create.pSetLayouts = set_layouts.data();
  return BREVANE_VK_CHECK(&device_, device_.vk().vkCreatePipelineLayout(device_.vk_device(), &create, nullptr, &layout_));
}

VkShaderModule PipelineState::MakeModule(const StageModule& module) {
  VkShaderModuleCreateInfo create = MakeVk<VkShaderModuleCreateInfo>(VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO);
  create.codeSize = module.words.size() * 4;
  create.pCode = module.words.data();
  VkShaderModule result = VK_NULL_HANDLE;
  if (!BREVANE_VK_CHECK(&device_, device_.vk().vkCreateShaderModule(device_.vk_device(), &create, nullptr, &result))) {
    return VK_NULL_HANDLE;
  }
  return result;
}

bool PipelineState::InitializeGraphics(const GraphicsPipelineDesc& desc) {
  if (desc.vs == nullptr || desc.vs->type() != ShaderType::kVertex ||
      (desc.ps != nullptr && desc.ps->type() != ShaderType::kPixel) || desc.num_render_targets > 8) {
    BREVANE_GFX_ERROR(fmt::format("{}: needs a vertex shader, at most a pixel shader and 8 targets", name_));
    return false;
  }
  std::vector<const Shader*> shaders{desc.vs.get()};
  if (desc.ps != nullptr) shaders.push_back(desc.ps.get());
  if (!BuildLayout(desc.signatures, desc.layout, desc.flags, shaders)) return false;
  graphics_desc_ = std::make_unique<GraphicsPipelineDesc>(desc);
  cache_ = desc.cache != nullptr ? desc.cache->vk_cache() : VK_NULL_HANDLE;
  // Parts name their targets' formats only: linking needs dynamic rendering.
  bool link = HasAny(desc.flags, PipelineFlags::kLinkFromLibrary) && device_.graphics_pipeline_library() &&
              device_.dynamic_rendering();
  status_.store(PipelineStatus::kCompiling);
  bool async = HasAny(desc.flags, PipelineFlags::kAsynchronous) &&
               device_.features().async_shader_compilation == FeatureState::kEnabled;
  if (!async) return CompileGraphics(!link);
  std::shared_ptr<PipelineState> self = shared_from_this();
  device_.RunAsync([self, link] { self->CompileGraphics(!link); });
  return true;
}

bool PipelineState::CompileGraphics(bool whole_only) {
  VkPipeline pipeline = VK_NULL_HANDLE;
  if (whole_only) {
    bool ok = CompileWhole(&pipeline);
    Finish(pipeline, ok);
    return ok;
  }
  if (LinkFromParts(&pipeline)) {
    linked_ = true;
    device_.library_counters().pipelines_linked.fetch_add(1);
    Finish(pipeline, true);
    // The whole pipeline, optimised as one, takes the linked one's place when it is ready.
    std::shared_ptr<PipelineState> self = shared_from_this();
    device_.RunAsync([self] {
      VkPipeline whole = VK_NULL_HANDLE;
      if (!self->CompileWhole(&whole)) return;
      VkPipeline linked = self->pipeline_.exchange(whole);
      self->replaced_.store(true);
      self->device_.library_counters().pipelines_replaced.fetch_add(1);
      RenderDevice* device = &self->device_;
      device->ReleaseWhenUnused([device, linked] { device->vk().vkDestroyPipeline(device->vk_device(), linked, nullptr); });
    });
    return true;
  }
  device_.library_counters().made_whole.fetch_add(1);
  bool ok = CompileWhole(&pipeline);
  Finish(pipeline, ok);
  return ok;
}

bool PipelineState::CompileWhole(VkPipeline* out) {
  const GraphicsPipelineDesc& desc = *graphics_desc_;
  GraphicsState state(desc, device_.features());
  std::vector<VkPipelineShaderStageCreateInfo> stages;
  std::vector<VkShaderModule> modules;
  bool ok = true;
  for (const StageModule& module : modules_) {
    VkShaderModule handle = MakeModule(module);
    if (handle == VK_NULL_HANDLE) {
      ok = false;
      break;
    }
    modules.push_back(handle);
    VkPipelineShaderStageCreateInfo stage = MakeVk<VkPipelineShaderStageCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO);
    stage.stage = StageOf(module.stage);
    stage.module = handle;
    stage.pName = module.entry.c_str();
    stages.push_back(stage);
  }
  if (ok) {
    VkGraphicsPipelineCreateInfo create = MakeVk<VkGraphicsPipelineCreateInfo>(VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO, &state.rendering);
    create.stageCount = static_cast<uint32_t>(stages.size());
    create.pStages = stages.data();
    create.pVertexInputState = &state.vertex_input;
    create.pInputAssemblyState = &state.input_assembly;
    create.pViewportState = &state.viewport;
    create.pRasterizationState = &state.rasterization;
    create.pMultisampleState = &state.multisample;
    create.pDepthStencilState = &state.depth_stencil;
    create.pColorBlendState = &state.blend;
    create.pDynamicState = &state.dynamic;
    create.layout = layout_;
    if (!device_.dynamic_rendering()) {
      // A render pass with the same formats and sample count is compatible with every one the
      // context begins for these targets.
      RenderPassKey key;
      key.color_count = desc.num_render_targets;
      std::copy(state.color_formats.begin(), state.color_formats.end(), key.colors.begin());
      key.depth = state.rendering.depthAttachmentFormat;
      key.depth_has_stencil = state.rendering.stencilAttachmentFormat != VK_FORMAT_UNDEFINED;
      key.samples = std::max<uint32_t>(1, desc.sample_count);
      create.pNext = nullptr;
      create.renderPass = device_.render_passes().GetRenderPass(key);
      create.subpass = 0;
    }
    ok = BREVANE_VK_CHECK(&device_, device_.vk().vkCreateGraphicsPipelines(device_.vk_device(), cache_, 1, &create,
                                                                           nullptr, out));
  }
  for (VkShaderModule module : modules) device_.vk().vkDestroyShaderModule(device_.vk_device(), module, nullptr);
  if (!ok) BREVANE_GFX_ERROR(fmt::format("{}: the driver could not create the pipeline", name_));
  return ok;
}

bool PipelineState::LinkFromParts(VkPipeline* out) {
  const GraphicsPipelineDesc& desc = *graphics_desc_;
  GraphicsState state(desc, device_.features());
  const VolkDeviceTable& vk = device_.vk();

  // Each part is identified by the state it holds; a part seen before is reused.
  auto part = [&](VkGraphicsPipelineLibraryFlagsEXT subset, const KeyWriter& key,
                  const std::function<void(VkGraphicsPipelineCreateInfo&, std::vector<VkShaderModule>&,
                                           std::vector<VkPipelineShaderStageCreateInfo>&)>& fill) -> VkPipeline {
    uint64_t hash = key.Hash();
    {
      std::lock_guard lock(device_.parts_mutex());
      auto found = device_.parts().find(hash);
      if (found != device_.parts().end()) {
        device_.library_counters().parts_reused.fetch_add(1);
        return found->second.pipeline;
      }
    }
    VkGraphicsPipelineLibraryCreateInfoEXT library = MakeVk<VkGraphicsPipelineLibraryCreateInfoEXT>(VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_LIBRARY_CREATE_INFO_EXT);
    library.flags = subset;
    state.rendering.pNext = nullptr;
    // Only the fragment parts need the targets' formats; the others take the view mask alone.
    auto no_targets = MakeVk<VkPipelineRenderingCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO);
    bool fragment = (subset & (VK_GRAPHICS_PIPELINE_LIBRARY_FRAGMENT_SHADER_BIT_EXT |
                               VK_GRAPHICS_PIPELINE_LIBRARY_FRAGMENT_OUTPUT_INTERFACE_BIT_EXT)) != 0;
    library.pNext = fragment ? &state.rendering : &no_targets;
    VkGraphicsPipelineCreateInfo create = MakeVk<VkGraphicsPipelineCreateInfo>(VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO, &library);
    create.flags = VK_PIPELINE_CREATE_LIBRARY_BIT_KHR;
    create.layout = layout_;
    std::vector<VkShaderModule> modules;
    std::vector<VkPipelineShaderStageCreateInfo> stages;
    fill(create, modules, stages);
    VkPipeline pipeline = VK_NULL_HANDLE;
    bool ok = std::all_of(modules.begin(), modules.end(), [](VkShaderModule m) { return m != VK_NULL_HANDLE; }) &&
              BREVANE_VK_CHECK(&device_, vk.vkCreateGraphicsPipelines(device_.vk_device(), cache_, 1, &create, nullptr,
                                                                      &pipeline));
    for (VkShaderModule module : modules) {
      if (module != VK_NULL_HANDLE) vk.vkDestroyShaderModule(device_.vk_device(), module, nullptr);
    }
    if (!ok) return VK_NULL_HANDLE;
    std::lock_guard lock(device_.parts_mutex());
    auto [it, inserted] = device_.parts().emplace(hash, RenderDevice::PipelinePart{pipeline});
    if (!inserted) {
      // Another thread made the same part meanwhile.
      vk.vkDestroyPipeline(device_.vk_device(), pipeline, nullptr);
      device_.library_counters().parts_reused.fetch_add(1);
    } else {
      device_.library_counters().parts_made.fetch_add(1);
    }
    return it->second.pipeline;
  };
  auto add_stage = [&](const StageModule& module, std::vector<VkShaderModule>& modules,
                       std::vector<VkPipelineShaderStageCreateInfo>& stages) {
    modules.push_back(MakeModule(module));
    VkPipelineShaderStageCreateInfo stage = MakeVk<VkPipelineShaderStageCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO);
    stage.stage = StageOf(module.stage);
    stage.module = modules.back();
    stage.pName = module.entry.c_str();
    stages.push_back(stage);
  };
  auto layout_key = [&](KeyWriter& key) {
    for (const auto& signature : signatures_) key.Add(signature->layout_hash());
  };

  KeyWriter vertex_key;
  vertex_key.Add(uint32_t{1});
  vertex_key.Add(desc.topology);
  for (const LayoutElement& element : desc.input_layout) {
    vertex_key.Add(element.input_index);
    vertex_key.Add(element.buffer_slot);
    vertex_key.Add(element.num_components);
    vertex_key.Add(element.value_type);
    vertex_key.Add(element.normalized);
    vertex_key.Add(element.relative_offset);
    vertex_key.Add(element.stride);
    vertex_key.Add(element.per_instance);
  }
  VkPipeline vertex_input = part(VK_GRAPHICS_PIPELINE_LIBRARY_VERTEX_INPUT_INTERFACE_BIT_EXT, vertex_key,
                                 [&](VkGraphicsPipelineCreateInfo& c, auto&, auto&) {
                                   c.pVertexInputState = &state.vertex_input;
                                   c.pInputAssemblyState = &state.input_assembly;
                                 });

  KeyWriter raster_key;
  raster_key.Add(uint32_t{2});
  layout_key(raster_key);
  raster_key.Add(desc.rasterizer.fill_mode);
  raster_key.Add(desc.rasterizer.cull_mode);
  raster_key.Add(desc.rasterizer.front_counter_clockwise);
  raster_key.Add(desc.rasterizer.depth_clip_enable);
  raster_key.Add(desc.rasterizer.depth_bias);
  raster_key.Add(desc.rasterizer.depth_bias_clamp);
  raster_key.Add(desc.rasterizer.slope_scaled_depth_bias);
  raster_key.AddWords(modules_[0].words);
  VkPipeline pre_raster = part(VK_GRAPHICS_PIPELINE_LIBRARY_PRE_RASTERIZATION_SHADERS_BIT_EXT, raster_key,
                               [&](VkGraphicsPipelineCreateInfo& c, auto& modules, auto& stages) {
                                 add_stage(modules_[0], modules, stages);
                                 c.stageCount = static_cast<uint32_t>(stages.size());
                                 c.pStages = stages.data();
                                 c.pViewportState = &state.viewport;
                                 c.pRasterizationState = &state.rasterization;
                                 c.pDynamicState = &state.dynamic;
                               });

  KeyWriter fragment_key;
  fragment_key.Add(uint32_t{3});
  layout_key(fragment_key);
  fragment_key.Add(desc.depth_stencil.depth_enable);
  fragment_key.Add(desc.depth_stencil.depth_write_enable);
  fragment_key.Add(desc.depth_stencil.depth_func);
  fragment_key.Add(desc.depth_stencil.stencil_enable);
  fragment_key.Add(desc.depth_stencil.stencil_read_mask);
  fragment_key.Add(desc.depth_stencil.stencil_write_mask);
  fragment_key.Add(desc.depth_stencil.front);
  fragment_key.Add(desc.depth_stencil.back);
  fragment_key.Add(desc.sample_count);
  fragment_key.Add(desc.sample_mask);
  fragment_key.Add(desc.dsv_format);
  for (uint32_t i = 0; i < desc.num_render_targets; ++i) fragment_key.Add(desc.rtv_formats[i]);
  if (modules_.size() > 1) fragment_key.AddWords(modules_[1].words);
  VkPipeline fragment = part(VK_GRAPHICS_PIPELINE_LIBRARY_FRAGMENT_SHADER_BIT_EXT, fragment_key,
                             [&](VkGraphicsPipelineCreateInfo& c, auto& modules, auto& stages) {
                               if (modules_.size() > 1) add_stage(modules_[1], modules, stages);
                               c.stageCount = static_cast<uint32_t>(stages.size());
                               c.pStages = stages.data();
                               c.pDepthStencilState = &state.depth_stencil;
                               c.pMultisampleState = &state.multisample;
                               c.pDynamicState = &state.dynamic;
                             });

  KeyWriter output_key;
  output_key.Add(uint32_t{4});
  output_key.Add(desc.num_render_targets);
  for (uint32_t i = 0; i < desc.num_render_targets; ++i) {
    output_key.Add(desc.rtv_formats[i]);
    output_key.Add(state.blend_targets[i]);
  }
  output_key.Add(desc.dsv_format);
  output_key.Add(desc.sample_count);
  output_key.Add(desc.sample_mask);
  output_key.Add(desc.blend.alpha_to_coverage);
  VkPipeline output = part(VK_GRAPHICS_PIPELINE_LIBRARY_FRAGMENT_OUTPUT_INTERFACE_BIT_EXT, output_key,
                           [&](VkGraphicsPipelineCreateInfo& c, auto&, auto&) {
                             c.pColorBlendState = &state.blend;
                             c.pMultisampleState = &state.multisample;
                             c.pDynamicState = &state.dynamic;
                           });
  if (vertex_input == VK_NULL_HANDLE || pre_raster == VK_NULL_HANDLE || fragment == VK_NULL_HANDLE ||
      output == VK_NULL_HANDLE) {
    return false;
  }
  VkPipeline libraries[] = {vertex_input, pre_raster, fragment, output};
  VkPipelineLibraryCreateInfoKHR link = MakeVk<VkPipelineLibraryCreateInfoKHR>(VK_STRUCTURE_TYPE_PIPELINE_LIBRARY_CREATE_INFO_KHR);
  link.libraryCount = 4;
  link.pLibraries = libraries;
  VkGraphicsPipelineCreateInfo create = MakeVk<VkGraphicsPipelineCreateInfo>(VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO, &link);
  create.layout = layout_;
  return BREVANE_VK_CHECK(&device_, vk.vkCreateGraphicsPipelines(device_.vk_device(), cache_, 1, &create, nullptr, out));
}

bool PipelineState::InitializeCompute(const ComputePipelineDesc& desc) {
  if (desc.cs == nullptr || desc.cs->type() != ShaderType::kCompute) {
    BREVANE_GFX_ERROR(fmt::format("{}: needs a compute shader", name_));
    return false;
  }
  if (!BuildLayout(desc.signatures, desc.layout, desc.flags, {desc.cs.get()})) return false;
  cache_ = desc.cache != nullptr ? desc.cache->vk_cache() : VK_NULL_HANDLE;
  status_.store(PipelineStatus::kCompiling);
  bool async = HasAny(desc.flags, PipelineFlags::kAsynchronous) &&
               device_.features().async_shader_compilation == FeatureState::kEnabled;
  if (!async) return CompileCompute();
  std::shared_ptr<PipelineState> self = shared_from_this();
  device_.RunAsync([self] { self->CompileCompute(); });
  return true;
}

bool PipelineState::CompileCompute() {
  VkShaderModule module = MakeModule(modules_[0]);
  VkPipeline pipeline = VK_NULL_HANDLE;
  bool ok = module != VK_NULL_HANDLE;
  if (ok) {
    VkComputePipelineCreateInfo create = MakeVk<VkComputePipelineCreateInfo>(VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO);
    create.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    create.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    create.stage.module = module;
    create.stage.pName = modules_[0].entry.c_str();
    create.layout = layout_;
    ok = BREVANE_VK_CHECK(&device_, device_.vk().vkCreateComputePipelines(device_.vk_device(), cache_, 1, &create,
                                                                          nullptr, &pipeline));
    device_.vk().vkDestroyShaderModule(device_.vk_device(), module, nullptr);
  }
  Finish(pipeline, ok);
  return ok;
}

ShaderResourceVariable* PipelineState::GetStaticVariableByName(ShaderType stage, const std::string& name) {
  return own_signature_ != nullptr ? own_signature_->GetStaticVariableByName(stage, name) : nullptr;
}

std::shared_ptr<ShaderResourceBinding> PipelineState::CreateShaderResourceBinding(bool init_static_resources) {
  if (signatures_.size() != 1) {
    BREVANE_GFX_ERROR(fmt::format("{}: bindings come from its signatures", name_));
    return nullptr;
  }
  return signatures_[0]->CreateShaderResourceBinding(init_static_resources);
}

void PipelineState::InitializeStaticSRBResources(ShaderResourceBinding& binding) const {
  binding.signature()->InitializeStaticResources(binding);
}

std::shared_ptr<PipelineState> RenderDevice::CreateGraphicsPipelineState(const GraphicsPipelineDesc& desc) {
  auto pipeline = std::make_shared<PipelineState>(*this, desc.name, false);
  if (!pipeline->InitializeGraphics(desc)) return nullptr;
  return pipeline;
}

std::shared_ptr<PipelineState> RenderDevice::CreateComputePipelineState(const ComputePipelineDesc& desc) {
  auto pipeline = std::make_shared<PipelineState>(*this, desc.name, true);
  if (!pipeline->InitializeCompute(desc)) return nullptr;
  return pipeline;
}

}  // namespace brevane::gfx
