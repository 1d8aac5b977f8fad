#pragma once
// A shader from SPIR-V words, with the resources it declares. Pipelines make their shader
// modules from it, with sets and bindings rewritten for their layout.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/graphics_types.h"
#include "device/spirv_reflection.h"

namespace brevane::gfx {

class RenderDevice;

struct ShaderCreateInfo {
  std::string name;
  ShaderType type = ShaderType::kUnknown;
  const uint32_t* spirv = nullptr;
  size_t spirv_size = 0;  // bytes
  std::string entry_point = "main";
};

class Shader {
 public:
  Shader(std::string name, ShaderType type, std::vector<uint32_t> words, SpirvReflection reflection)
      : name_(std::move(name)), type_(type), words_(std::move(words)), reflection_(std::move(reflection)) {}

  const std::string& name() const { return name_; }
  ShaderType type() const { return type_; }
  const std::vector<uint32_t>& words() const { return words_; }
  const std::vector<SpirvResource>& resources() const { return reflection_.resources; }
  const std::string& entry_point() const { return reflection_.entry_point; }
  // The resource's index by name, or -1.
  int FindResource(const std::string& name) const;

 private:
  std::string name_;
  ShaderType type_;
  std::vector<uint32_t> words_;
  SpirvReflection reflection_;
};

}  // namespace brevane::gfx
