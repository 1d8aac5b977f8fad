#pragma once
// Pipeline resource signatures: a named list of the resources pipelines read (constant buffers,
// raw buffers, textures, samplers, storage textures), each visible to some stages, made into one
// descriptor set layout. Pipelines that share a signature share their pipeline layout. Static
// resources are set once on the signature and copied into each binding made from it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/graphics_types.h"
#include "device/spirv_reflection.h"
#include "device/vulkan_api.h"

namespace brevane::gfx {

class RenderDevice;
class ShaderResourceBinding;
class Buffer;
class BufferView;
class TextureView;
class Sampler;

enum class ResourceKind : uint8_t {
  kConstantBuffer,
  kTextureSRV,
  kBufferSRV,
  kTextureUAV,
  kBufferUAV,
  kSampler,
};

// How often a resource changes: static (once per signature or pipeline), mutable (once per
// binding), dynamic (at any time).
enum class VariableType : uint8_t { kStatic, kMutable, kDynamic };

struct PipelineResourceDesc {
  std::string name;
  ShaderType stages = ShaderType::kUnknown;
  ResourceKind kind = ResourceKind::kConstantBuffer;
  uint32_t array_size = 1;
  VariableType variable_type = VariableType::kMutable;
};

struct PipelineResourceSignatureDesc {
  std::string name;
  std::vector<PipelineResourceDesc> resources;
  uint8_t binding_index = 0;  // the descriptor set the signature occupies in a pipeline layout
};

// What is bound to one resource slot; the reference keeps the object alive.
struct BoundObject {
  std::shared_ptr<void> keep_alive;
  Buffer* buffer = nullptr;
  BufferView* buffer_view = nullptr;
  TextureView* texture_view = nullptr;
  Sampler* sampler = nullptr;
  bool empty() const { return keep_alive == nullptr; }
  bool operator==(const BoundObject& other) const {
    return buffer == other.buffer && buffer_view == other.buffer_view && texture_view == other.texture_view &&
           sampler == other.sampler;
  }
};

class PipelineResourceSignature;

// One resource of a signature as one stage sees it.
class ShaderResourceVariable {
 public:
  ShaderResourceVariable() = default;
  ShaderResourceVariable(std::vector<BoundObject>* table, bool* dirty, const PipelineResourceSignature* signature,
                         uint32_t resource)
      : table_(table), dirty_(dirty), signature_(signature), resource_(resource) {}

  // Each returns false (with a message) when the object does not fit the resource's kind.
  bool Set(Buffer* buffer);
  bool Set(BufferView* view);
  bool Set(TextureView* view);
  bool Set(Sampler* sampler);
  // Unbinds.
  void Clear();
  const BoundObject& Get() const { return (*table_)[resource_]; }
  uint32_t resource_index() const { return resource_; }
  const PipelineResourceDesc& desc() const;

 private:
  bool Store(BoundObject object, bool fits, const char* what);

  std::vector<BoundObject>* table_ = nullptr;
  bool* dirty_ = nullptr;
  const PipelineResourceSignature* signature_ = nullptr;
  uint32_t resource_ = 0;
};

class PipelineResourceSignature : public std::enable_shared_from_this<PipelineResourceSignature> {
 public:
  PipelineResourceSignature(RenderDevice& device, PipelineResourceSignatureDesc desc);
  ~PipelineResourceSignature();
  PipelineResourceSignature(const PipelineResourceSignature&) = delete;
  PipelineResourceSignature& operator=(const PipelineResourceSignature&) = delete;
  bool Initialize();

  const PipelineResourceSignatureDesc& desc() const { return desc_; }
  VkDescriptorSetLayout vk_layout() const { return layout_; }
  // Identifies the layout's contents (kinds, stages, sizes), for sharing pipeline parts.
  uint64_t layout_hash() const { return layout_hash_; }
  RenderDevice& device() const { return device_; }
  VkDescriptorType DescriptorType(uint32_t resource) const;
  // Resources in binding order whose descriptors take a dynamic offset.
  const std::vector<uint32_t>& dynamic_offset_resources() const { return dynamic_offset_resources_; }

  // The resource a stage's shader names, or -1.
  int FindResource(ShaderType stage, const std::string& name) const;
  // Whether a shader's reflected resource can bind to a signature resource.
  static bool KindFits(ShaderResourceKind shader_kind, ResourceKind kind);

  ShaderResourceVariable* GetStaticVariableByName(ShaderType stage, const std::string& name);
  uint32_t GetStaticVariableCount(ShaderType stage) const;

  // A binding with its own descriptor sets; with `init_static_resources` the static resources
  // set so far are copied into it.
  std::shared_ptr<ShaderResourceBinding> CreateShaderResourceBinding(bool init_static_resources);
  // Copies the static resources into a binding made earlier without them.
  void InitializeStaticResources(ShaderResourceBinding& binding) const;

 private:
  RenderDevice& device_;
  PipelineResourceSignatureDesc desc_;
  VkDescriptorSetLayout layout_ = VK_NULL_HANDLE;
  uint64_t layout_hash_ = 0;
  std::vector<uint32_t> dynamic_offset_resources_;
  std::vector<BoundObject> static_table_;
  bool static_dirty_ = false;
  std::vector<std::pair<ShaderType, ShaderResourceVariable>> static_variables_;
};

}  // namespace brevane::gfx
