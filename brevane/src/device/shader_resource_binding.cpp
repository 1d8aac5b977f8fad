#include "device/shader_resource_binding.h"

#include <fmt/format.h>

#include "device/buffer.h"
#include "device/render_device.h"
#include "device/sampler.h"
#include "device/texture.h"

namespace brevane::gfx {

ShaderResourceBinding::ShaderResourceBinding(std::shared_ptr<PipelineResourceSignature> signature)
    : signature_(std::move(signature)) {
  const auto& resources = signature_->desc().resources;
  table_.resize(resources.size());
  for (ShaderType stage : {ShaderType::kVertex, ShaderType::kPixel, ShaderType::kCompute}) {
    StageVariables entry{stage, {}};
    for (uint32_t i = 0; i < resources.size(); ++i) {
      if (HasAny(resources[i].stages, stage) && resources[i].variable_type != VariableType::kStatic) {
        entry.variables.emplace_back(&table_, &dirty_, signature_.get(), i);
      }
    }
    stages_.push_back(std::move(entry));
  }
}

ShaderResourceBinding::~ShaderResourceBinding() {
  RenderDevice* device = &signature_->device();
  // The objects stay referenced until the GPU is done with the sets that name them.
  auto table = std::make_shared<std::vector<BoundObject>>(std::move(table_));
  std::vector<Set> sets = std::move(sets_);
  device->ReleaseWhenUnused([device, sets, table] {
    for (const Set& set : sets) device->FreeDescriptorSet(set.set);
  });
}

uint32_t ShaderResourceBinding::GetVariableCount(ShaderType stage) const {
  for (const StageVariables& entry : stages_) {
    if (entry.stage == stage) return static_cast<uint32_t>(entry.variables.size());
  }
  return 0;
}

ShaderResourceVariable* ShaderResourceBinding::GetVariableByIndex(ShaderType stage, uint32_t index) {
  for (StageVariables& entry : stages_) {
    if (entry.stage == stage) return index < entry.variables.size() ? &entry.variables[index] : nullptr;
  }
  return nullptr;
}

int ShaderResourceBinding::GetVariableIndex(ShaderType stage, const std::string& name) const {
  for (const StageVariables& entry : stages_) {
    if (entry.stage != stage) continue;
    for (size_t i = 0; i < entry.variables.size(); ++i) {
      if (entry.variables[i].desc().name == name) return static_cast<int>(i);
    }
  }
  return -1;
}

ShaderResourceVariable* ShaderResourceBinding::GetVariableByName(ShaderType stage, const std::string& name) {
  int index = GetVariableIndex(stage, name);
  return index < 0 ? nullptr : GetVariableByIndex(stage, static_cast<uint32_t>(index));
}

void ShaderResourceBinding::SetSlot(uint32_t resource, const BoundObject& object) {
  if (resource >= table_.size() || table_[resource] == object) return;
  table_[resource] = object;
  dirty_ = true;
}

bool ShaderResourceBinding::Write(VkDescriptorSet set) {
  const auto& resources = signature_->desc().resources;
  std::vector<VkWriteDescriptorSet> writes;
  std::vector<VkDescriptorBufferInfo> buffers(resources.size());
  std::vector<VkDescriptorImageInfo> images(resources.size());
  writes.reserve(resources.size());
  for (uint32_t i = 0; i < resources.size(); ++i) {
    const BoundObject& object = table_[i];
    // Resources left empty must not be used by the pipeline's shaders (the validation layer says
    // so when they are); their descriptors stay unwritten.
    if (object.empty()) continue;
    VkWriteDescriptorSet write = MakeVk<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
    write.dstSet = set;
    write.dstBinding = i;
    write.descriptorCount = 1;
    write.descriptorType = signature_->DescriptorType(i);
    if (object.buffer != nullptr) {
      if (object.buffer->vk_buffer() == VK_NULL_HANDLE) {
        BREVANE_GFX_ERROR(fmt::format("dynamic buffer \"{}\" is bound before it was ever mapped",
                                      object.buffer->desc().name));
        return false;
      }
      // Dynamic buffers are reached through the dynamic offset given at each draw.
      buffers[i] = {object.buffer->vk_buffer(), object.buffer->is_dynamic() ? 0 : object.buffer->vk_offset(),
                    object.buffer->desc().size};
      write.pBufferInfo = &buffers[i];
    } else if (object.buffer_view != nullptr) {
      const BufferViewDesc& view = object.buffer_view->desc();
      buffers[i] = {object.buffer_view->buffer()->vk_buffer(), view.byte_offset, view.byte_width};
      write.pBufferInfo = &buffers[i];
    } else if (object.texture_view != nullptr) {
      VkImageLayout layout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
      if (object.texture_view->desc().view_type == TextureViewType::kUnorderedAccess) {
        layout = VK_IMAGE_LAYOUT_GENERAL;
      } else if (object.texture_view->texture()->is_depth()) {
        layout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL;
      }
      images[i] = {VK_NULL_HANDLE, object.texture_view->vk_view(), layout};
      write.pImageInfo = &images[i];
    } else if (object.sampler != nullptr) {
      images[i] = {object.sampler->vk_sampler(), VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED};
      write.pImageInfo = &images[i];
    }
    writes.push_back(write);
  }
  RenderDevice& device = signature_->device();
  device.vk().vkUpdateDescriptorSets(device.vk_device(), static_cast<uint32_t>(writes.size()), writes.data(), 0, nullptr);
  return true;
}

VkDescriptorSet ShaderResourceBinding::PrepareDescriptorSet(uint64_t next_fence_value, uint64_t completed_fence_value) {
  if (!dirty_ && current_ >= 0) {
    sets_[current_].last_used = next_fence_value;
    return sets_[current_].set;
  }
  // A set the GPU is done with, else a new one.
  int chosen = -1;
  for (size_t i = 0; i < sets_.size(); ++i) {
    if (static_cast<int>(i) != current_ && sets_[i].last_used <= completed_fence_value) {
      chosen = static_cast<int>(i);
      break;
    }
  }
  if (chosen < 0 && current_ >= 0 && sets_[current_].last_used <= completed_fence_value) chosen = current_;
  if (chosen < 0) {
    VkDescriptorSet set = signature_->device().AllocateDescriptorSet(signature_->vk_layout());
    if (set == VK_NULL_HANDLE) return VK_NULL_HANDLE;
    sets_.push_back({set, 0});
    chosen = static_cast<int>(sets_.size() - 1);
  }
  if (!Write(sets_[chosen].set)) return VK_NULL_HANDLE;
  dirty_ = false;
  current_ = chosen;
  sets_[current_].last_used = next_fence_value;
  return sets_[current_].set;
}

}  // namespace brevane::gfx
