#pragma once
// A shader resource binding: the objects bound to a signature's mutable and dynamic resources,
// written into a descriptor set when committed. A binding whose objects did not change reuses its
// descriptor set; one that changed while the GPU may still read its set writes a fresh one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/graphics_types.h"
#include "device/resource_signature.h"
#include "device/vulkan_api.h"

namespace brevane::gfx {

class ShaderResourceBinding : public std::enable_shared_from_this<ShaderResourceBinding> {
 public:
  explicit ShaderResourceBinding(std::shared_ptr<PipelineResourceSignature> signature);
  ~ShaderResourceBinding();
  ShaderResourceBinding(const ShaderResourceBinding&) = delete;
  ShaderResourceBinding& operator=(const ShaderResourceBinding&) = delete;

  PipelineResourceSignature* signature() const { return signature_.get(); }
  // The stage's mutable and dynamic variables, in the signature's resource order.
  uint32_t GetVariableCount(ShaderType stage) const;
  ShaderResourceVariable* GetVariableByIndex(ShaderType stage, uint32_t index);
  ShaderResourceVariable* GetVariableByName(ShaderType stage, const std::string& name);
  // The index GetVariableByIndex takes for a name, or -1.
  int GetVariableIndex(ShaderType stage, const std::string& name) const;

  const std::vector<BoundObject>& table() const { return table_; }
  void SetSlot(uint32_t resource, const BoundObject& object);

  // The descriptor set holding the bound objects, written now when they changed. Null (with a
  // message) when a bound dynamic buffer was never mapped.
  VkDescriptorSet PrepareDescriptorSet(uint64_t next_fence_value, uint64_t completed_fence_value);

 private:
  struct Set {
    VkDescriptorSet set = VK_NULL_HANDLE;
    uint64_t last_used = 0;  // fence value of the last submission that may read it
  };
  bool Write(VkDescriptorSet set);

  std::shared_ptr<PipelineResourceSignature> signature_;
  std::vector<BoundObject> table_;
  bool dirty_ = true;
  std::vector<Set> sets_;
  int current_ = -1;
  struct StageVariables {
    ShaderType stage;
    std::vector<ShaderResourceVariable> variables;
  };
  std::vector<StageVariables> stages_;
};

}  // namespace brevane::gfx
