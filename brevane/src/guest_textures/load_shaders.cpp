#include "load_shaders.h"

#include "texture_load_128bpb_cs.h"
#include "texture_load_16bpb_cs.h"
#include "texture_load_32bpb_cs.h"
#include "texture_load_64bpb_cs.h"
#include "texture_load_8bpb_cs.h"
#include "texture_load_dxt1_rgba8_cs.h"
#include "texture_load_dxt3_rgba8_cs.h"
#include "texture_load_depth_float_cs.h"
#include "texture_load_depth_unorm_cs.h"
#include "texture_load_dxn_rg8_cs.h"
#include "texture_load_dxt5_rgba8_cs.h"
#include "texture_load_dxt5a_r8_cs.h"
#include "texture_load_r10g11b11_rgba16_cs.h"
#include "texture_load_r11g11b10_rgba16_cs.h"
#include "texture_load_r4g4b4a4_rgba8_cs.h"
#include "texture_load_r5g6b5_rgba8_cs.h"

namespace brevane {
namespace {

#define BREVANE_LOAD_SHADER(index, name, element, host, per_thread) \
  LoadShader { index, #name, spirv_##name, sizeof(spirv_##name), element, host, per_thread }

const LoadShader kShaders[] = {
    BREVANE_LOAD_SHADER(0, texture_load_8bpb_cs, 8, 1, 16),
    BREVANE_LOAD_SHADER(1, texture_load_16bpb_cs, 16, 2, 16),
    BREVANE_LOAD_SHADER(2, texture_load_32bpb_cs, 16, 4, 8),
    BREVANE_LOAD_SHADER(3, texture_load_64bpb_cs, 16, 8, 4),
    BREVANE_LOAD_SHADER(4, texture_load_128bpb_cs, 16, 16, 2),
    BREVANE_LOAD_SHADER(7, texture_load_r5g6b5_rgba8_cs, 16, 4, 16),
    BREVANE_LOAD_SHADER(11, texture_load_r4g4b4a4_rgba8_cs, 16, 4, 16),
    BREVANE_LOAD_SHADER(16, texture_load_r10g11b11_rgba16_cs, 16, 8, 8),
    BREVANE_LOAD_SHADER(18, texture_load_r11g11b10_rgba16_cs, 16, 8, 8),
    BREVANE_LOAD_SHADER(26, texture_load_dxt1_rgba8_cs, 16, 4, 4),
    BREVANE_LOAD_SHADER(27, texture_load_dxt3_rgba8_cs, 16, 4, 2),
    BREVANE_LOAD_SHADER(28, texture_load_dxt5_rgba8_cs, 16, 4, 2),
    BREVANE_LOAD_SHADER(29, texture_load_dxn_rg8_cs, 16, 2, 2),
    BREVANE_LOAD_SHADER(33, texture_load_dxt5a_r8_cs, 16, 1, 4),
    BREVANE_LOAD_SHADER(35, texture_load_depth_unorm_cs, 16, 4, 8),
    BREVANE_LOAD_SHADER(36, texture_load_depth_float_cs, 16, 4, 8),
};

#undef BREVANE_LOAD_SHADER

}  // namespace

std::span<const LoadShader> LoadShaders() { return kShaders; }

const LoadShader* FindLoadShader(uint8_t index) {
  for (const LoadShader& shader : kShaders) {
    if (shader.index == index) return &shader;
  }
  return nullptr;
}

}  // namespace brevane
