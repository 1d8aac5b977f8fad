#include "device/shader.h"

#include <cstring>

#include <fmt/format.h>

#include "device/render_device.h"

namespace brevane::gfx {
namespace {

uint32_t ExecutionModelOf(ShaderType type) {
  switch (type) {
    case ShaderType::kVertex: return 0;
    case ShaderType::kPixel: return 4;
    case ShaderType::kCompute: return 5;
    default: return ~0u;
  }
}

}  // namespace

int Shader::FindResource(const std::string& name) const {
  for (size_t i = 0; i < reflection_.resources.size(); ++i) {
    if (reflection_.resources[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

std::shared_ptr<Shader> RenderDevice::CreateShader(const ShaderCreateInfo& info) {
  if (info.spirv == nullptr || info.spirv_size < 20 || info.spirv_size % 4 != 0) {
    BREVANE_GFX_ERROR(fmt::format("shader \"{}\": {} bytes are no SPIR-V module", info.name, info.spirv_size));
    return nullptr;
  }
  std::vector<uint32_t> words(info.spirv_size / 4);
  std::memcpy(words.data(), info.spirv, info.spirv_size);
  SpirvReflection reflection;
  std::string error;
  if (!ReflectSpirv(words.data(), words.size(), &reflection, &error)) {
    BREVANE_GFX_ERROR(fmt::format("shader \"{}\": {}", info.name, error));
    return nullptr;
  }
  if (reflection.execution_model != ExecutionModelOf(info.type) || reflection.entry_point != info.entry_point) {
    BREVANE_GFX_ERROR(fmt::format("shader \"{}\": the module's entry point \"{}\" is not one of this stage",
                                  info.name, reflection.entry_point));
    return nullptr;
  }
  return std::make_shared<Shader>(info.name, info.type, std::move(words), std::move(reflection));
}

}  // namespace brevane::gfx
