#include "device/resource_signature.h"

#include <fmt/format.h>
#include <xxhash.h>

#include "device/buffer.h"
#include "device/render_device.h"
#include "device/sampler.h"
#include "device/shader_resource_binding.h"
#include "device/texture.h"

namespace brevane::gfx {
namespace {

VkShaderStageFlags StageFlags(ShaderType stages) {
  VkShaderStageFlags flags = 0;
  if (HasAny(stages, ShaderType::kVertex)) flags |= VK_SHADER_STAGE_VERTEX_BIT;
  if (HasAny(stages, ShaderType::kPixel)) flags |= VK_SHADER_STAGE_FRAGMENT_BIT;
  if (HasAny(stages, ShaderType::kCompute)) flags |= VK_SHADER_STAGE_COMPUTE_BIT;
  return flags;
}

const char* KindName(ResourceKind kind) {
  switch (kind) {
    case ResourceKind::kConstantBuffer: return "constant buffer";
    case ResourceKind::kTextureSRV: return "texture";
    case ResourceKind::kBufferSRV: return "buffer";
    case ResourceKind::kTextureUAV: return "storage texture";
    case ResourceKind::kBufferUAV: return "storage buffer";
    case ResourceKind::kSampler: return "sampler";
  }
  return "resource";
}

}  // namespace

const PipelineResourceDesc& ShaderResourceVariable::desc() const { return signature_->desc().resources[resource_]; }

bool ShaderResourceVariable::Store(BoundObject object, bool fits, const char* what) {
  if (!fits) {
    BREVANE_GFX_ERROR(fmt::format("\"{}\" of \"{}\" is a {}: a {} does not fit", desc().name,
                                  signature_->desc().name, KindName(desc().kind), what));
    return false;
  }
  BoundObject& slot = (*table_)[resource_];
  if (slot == object) return true;
  slot = std::move(object);
  *dirty_ = true;
  return true;
}

bool ShaderResourceVariable::Set(Buffer* buffer) {
  if (buffer == nullptr) return Clear(), true;
  ResourceKind kind = desc().kind;
  bool fits = (kind == ResourceKind::kConstantBuffer && HasAny(buffer->desc().bind_flags, BindFlags::kUniformBuffer)) ||
              (kind == ResourceKind::kBufferSRV && HasAny(buffer->desc().bind_flags, BindFlags::kShaderResource)) ||
              (kind == ResourceKind::kBufferUAV && HasAny(buffer->desc().bind_flags, BindFlags::kUnorderedAccess));
  BoundObject object;
  object.keep_alive = buffer->shared_from_this();
  object.buffer = buffer;
  return Store(std::move(object), fits, "buffer");
}

bool ShaderResourceVariable::Set(BufferView* view) {
  if (view == nullptr) return Clear(), true;
  ResourceKind kind = desc().kind;
  bool fits = (kind == ResourceKind::kBufferSRV && view->desc().type == BufferViewType::kShaderResource) ||
              (kind == ResourceKind::kBufferUAV && view->desc().type == BufferViewType::kUnorderedAccess);
  BoundObject object;
  // The view keeps its buffer; keep the buffer too, so the view pointer stays valid as long as the
  // caller's view does and the buffer survives either way.
  object.keep_alive = std::shared_ptr<void>(view->buffer()->shared_from_this(), view);
  object.buffer_view = view;
  return Store(std::move(object), fits, "buffer view");
}

bool ShaderResourceVariable::Set(TextureView* view) {
  if (view == nullptr) return Clear(), true;
  ResourceKind kind = desc().kind;
  bool fits = (kind == ResourceKind::kTextureSRV && view->desc().view_type == TextureViewType::kShaderResource) ||
              (kind == ResourceKind::kTextureUAV && view->desc().view_type == TextureViewType::kUnorderedAccess);
  BoundObject object;
  object.keep_alive = view->Ref();
  object.texture_view = view;
  return Store(std::move(object), fits, "texture view");
}

bool ShaderResourceVariable::Set(Sampler* sampler) {
  if (sampler == nullptr) return Clear(), true;
  BoundObject object;
  object.keep_alive = sampler->shared_from_this();
  object.sampler = sampler;
  return Store(std::move(object), desc().kind == ResourceKind::kSampler, "sampler");
}

void ShaderResourceVariable::Clear() {
  BoundObject& slot = (*table_)[resource_];
  if (slot.empty()) return;
  slot = {};
  *dirty_ = true;
}

PipelineResourceSignature::PipelineResourceSignature(RenderDevice& device, PipelineResourceSignatureDesc desc)
    : device_(device), desc_(std::move(desc)) {}

PipelineResourceSignature::~PipelineResourceSignature() {
  if (layout_ == VK_NULL_HANDLE) return;
  RenderDevice* device = &device_;
  VkDescriptorSetLayout layout = layout_;
  device_.ReleaseWhenUnused([device, layout] {
    device->vk().vkDestroyDescriptorSetLayout(device->vk_device(), layout, nullptr);
  });
}

VkDescriptorType PipelineResourceSignature::DescriptorType(uint32_t resource) const {
  switch (desc_.resources[resource].kind) {
    case ResourceKind::kConstantBuffer: return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
    case ResourceKind::kTextureSRV: return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    case ResourceKind::kBufferSRV:
    case ResourceKind::kBufferUAV: return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    case ResourceKind::kTextureUAV: return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
    case ResourceKind::kSampler: return VK_DESCRIPTOR_TYPE_SAMPLER;
  }
  return VK_DESCRIPTOR_TYPE_SAMPLER;
}

bool PipelineResourceSignature::Initialize() {
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  for (uint32_t i = 0; i < desc_.resources.size(); ++i) {
    const PipelineResourceDesc& resource = desc_.resources[i];
    if (resource.name.empty() || resource.stages == ShaderType::kUnknown || resource.array_size == 0) {
      BREVANE_GFX_ERROR(fmt::format("signature \"{}\": resource {} has no name, stage or size", desc_.name, i));
      return false;
    }
    if (resource.array_size != 1) {
      BREVANE_GFX_ERROR(fmt::format("signature \"{}\": \"{}\" is an array; resources are single", desc_.name,
                                    resource.name));
      return false;
    }
    for (uint32_t j = 0; j < i; ++j) {
      if (desc_.resources[j].name == resource.name && HasAny(desc_.resources[j].stages, resource.stages)) {
        BREVANE_GFX_ERROR(fmt::format("signature \"{}\" names \"{}\" twice for one stage", desc_.name, resource.name));
        return false;
      }
    }
    VkDescriptorSetLayoutBinding binding{};
    binding.binding = i;
    binding.descriptorType = DescriptorType(i);
    binding.descriptorCount = resource.array_size;
    binding.stageFlags = StageFlags(resource.stages);
    bindings.push_back(binding);
    if (binding.descriptorType == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC) dynamic_offset_resources_.push_back(i);
  }
  std::vector<uint32_t> layout_words;
  for (const VkDescriptorSetLayoutBinding& binding : bindings) {
    layout_words.insert(layout_words.end(), {binding.binding, static_cast<uint32_t>(binding.descriptorType),
                                             binding.descriptorCount, binding.stageFlags});
  }
  layout_hash_ = XXH3_64bits(layout_words.data(), layout_words.size() * sizeof(uint32_t));
  VkDescriptorSetLayoutCreateInfo create = MakeVk<VkDescriptorSetLayoutCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO);
  create.bindingCount = static_cast<uint32_t>(bindings.size());
  create.pBindings = bindings.data();
  if (!BREVANE_VK_CHECK(&device_, device_.vk().vkCreateDescriptorSetLayout(device_.vk_device(), &create, nullptr, &layout_))) {
    return false;
  }
  static_table_.resize(desc_.resources.size());
  for (uint32_t i = 0; i < desc_.resources.size(); ++i) {
    const PipelineResourceDesc& resource = desc_.resources[i];
    if (resource.variable_type != VariableType::kStatic) continue;
    for (ShaderType stage : {ShaderType::kVertex, ShaderType::kPixel, ShaderType::kCompute}) {
      if (HasAny(resource.stages, stage)) {
        static_variables_.emplace_back(stage, ShaderResourceVariable(&static_table_, &static_dirty_, this, i));
      }
    }
  }
  return true;
}

int PipelineResourceSignature::FindResource(ShaderType stage, const std::string& name) const {
  for (uint32_t i = 0; i < desc_.resources.size(); ++i) {
    if (HasAny(desc_.resources[i].stages, stage) && desc_.resources[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

bool PipelineResourceSignature::KindFits(ShaderResourceKind shader_kind, ResourceKind kind) {
  switch (shader_kind) {
    case ShaderResourceKind::kUniformBuffer: return kind == ResourceKind::kConstantBuffer;
    case ShaderResourceKind::kStorageBufferReadOnly:
    case ShaderResourceKind::kStorageBuffer: return kind == ResourceKind::kBufferSRV || kind == ResourceKind::kBufferUAV;
    case ShaderResourceKind::kSampledImage: return kind == ResourceKind::kTextureSRV;
    case ShaderResourceKind::kSampler: return kind == ResourceKind::kSampler;
    case ShaderResourceKind::kStorageImage: return kind == ResourceKind::kTextureUAV;
    default: return false;
  }
}

ShaderResourceVariable* PipelineResourceSignature::GetStaticVariableByName(ShaderType stage, const std::string& name) {
  for (auto& [variable_stage, variable] : static_variables_) {
    if (variable_stage == stage && desc_.resources[variable.resource_index()].name == name) return &variable;
  }
  return nullptr;
}

uint32_t PipelineResourceSignature::GetStaticVariableCount(ShaderType stage) const {
  uint32_t count = 0;
  for (const auto& entry : static_variables_) count += entry.first == stage ? 1 : 0;
  return count;
}

std::shared_ptr<ShaderResourceBinding> PipelineResourceSignature::CreateShaderResourceBinding(bool init_static_resources) {
  auto binding = std::make_shared<ShaderResourceBinding>(shared_from_this());
  if (init_static_resources) InitializeStaticResources(*binding);
  return binding;
}

void PipelineResourceSignature::InitializeStaticResources(ShaderResourceBinding& binding) const {
  for (uint32_t i = 0; i < static_table_.size(); ++i) {
    if (desc_.resources[i].variable_type == VariableType::kStatic) binding.SetSlot(i, static_table_[i]);
  }
}

std::shared_ptr<PipelineResourceSignature> RenderDevice::CreatePipelineResourceSignature(
    const PipelineResourceSignatureDesc& desc) {
  auto signature = std::make_shared<PipelineResourceSignature>(*this, desc);
  if (!signature->Initialize()) return nullptr;
  return signature;
}

}  // namespace brevane::gfx
