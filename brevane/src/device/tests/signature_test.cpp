// Resource signatures: the layout the renderer's game pipelines share, static resources copied
// into bindings, and bindings whose objects do not fit.
#include "device_fixture.h"

#include <string>

#include "device/resource_signature.h"
#include "device/sampler.h"
#include "device/shader_resource_binding.h"

namespace brevane::gfx::testing {
namespace {

using SignatureTest = DeviceTest;

// Five buffers, then textures and samplers by place, for one stage.
void AddStage(std::vector<PipelineResourceDesc>& resources, ShaderType stage, const char* prefix, int textures,
              int samplers) {
  const char* buffers[] = {"XeSharedMemory", "XeSystemConstants", "XeFloatConstants", "XeBoolLoopConstants",
                           "XeFetchConstants"};
  for (const char* name : buffers) {
    bool shared_memory = std::string(name) == "XeSharedMemory";
    resources.push_back({name, stage, shared_memory ? ResourceKind::kBufferSRV : ResourceKind::kConstantBuffer, 1,
                         std::string(name) == "XeFloatConstants" ? VariableType::kMutable : VariableType::kStatic});
  }
  for (int i = 0; i < textures; ++i) {
    resources.push_back({std::string(prefix) + "t" + std::to_string(i), stage, ResourceKind::kTextureSRV, 1,
                         VariableType::kMutable});
  }
  for (int i = 0; i < samplers; ++i) {
    resources.push_back({std::string(prefix) + "s" + std::to_string(i), stage, ResourceKind::kSampler, 1,
                         VariableType::kMutable});
  }
}

TEST_F(SignatureTest, TheGamePipelinesSignatureIsMadeWithItsVariables) {
  PipelineResourceSignatureDesc desc;
  desc.name = "Brevane game pipelines";
  AddStage(desc.resources, ShaderType::kVertex, "xe_vs_", 8, 8);
  AddStage(desc.resources, ShaderType::kPixel, "xe_ps_", 32, 16);
  ASSERT_EQ(desc.resources.size(), 74u);
  auto signature = device().CreatePipelineResourceSignature(desc);
  ASSERT_NE(signature, nullptr);
  EXPECT_EQ(signature->GetStaticVariableCount(ShaderType::kVertex), 4u);
  EXPECT_EQ(signature->GetStaticVariableCount(ShaderType::kPixel), 4u);

  BufferDesc constants;
  constants.name = "XeSystemConstants";
  constants.size = 512;
  constants.bind_flags = BindFlags::kUniformBuffer;
  constants.usage = Usage::kDynamic;
  auto system_constants = device().CreateBuffer(constants);
  ASSERT_TRUE(signature->GetStaticVariableByName(ShaderType::kPixel, "XeSystemConstants")->Set(system_constants.get()));
  auto binding = signature->CreateShaderResourceBinding(true);
  // Mutable ones only: the float constants, then textures and samplers in order.
  EXPECT_EQ(binding->GetVariableCount(ShaderType::kVertex), 17u);
  EXPECT_EQ(binding->GetVariableCount(ShaderType::kPixel), 49u);
  EXPECT_EQ(binding->GetVariableIndex(ShaderType::kPixel, "xe_ps_t3"), 4);
  EXPECT_EQ(binding->GetVariableIndex(ShaderType::kPixel, "xe_ps_s0"), 33);
  EXPECT_EQ(binding->GetVariableIndex(ShaderType::kVertex, "xe_ps_t3"), -1);
  // The static buffer set before the binding was made is in it.
  int index = signature->FindResource(ShaderType::kPixel, "XeSystemConstants");
  ASSERT_GE(index, 0);
  EXPECT_EQ(binding->table()[index].buffer, system_constants.get());
}

TEST_F(SignatureTest, DuplicateNamesAndObjectsOfTheWrongKindAreRefused) {
  PipelineResourceSignatureDesc twice;
  twice.name = "Twice";
  twice.resources = {{"a", ShaderType::kPixel, ResourceKind::kTextureSRV, 1, VariableType::kMutable},
                     {"a", ShaderType::kPixel | ShaderType::kVertex, ResourceKind::kSampler, 1, VariableType::kMutable}};
  EXPECT_EQ(device().CreatePipelineResourceSignature(twice), nullptr);
  EXPECT_EQ(TakeMessages().size(), 1u);

  PipelineResourceSignatureDesc desc;
  desc.name = "Kinds";
  desc.resources = {{"constants", ShaderType::kPixel, ResourceKind::kConstantBuffer, 1, VariableType::kDynamic},
                    {"smp", ShaderType::kPixel, ResourceKind::kSampler, 1, VariableType::kDynamic}};
  auto signature = device().CreatePipelineResourceSignature(desc);
  ASSERT_NE(signature, nullptr);
  auto binding = signature->CreateShaderResourceBinding(true);
  BufferDesc vertex;
  vertex.name = "Vertices only";
  vertex.size = 64;
  vertex.bind_flags = BindFlags::kVertexBuffer;
  auto buffer = device().CreateBuffer(vertex);
  auto sampler = device().CreateSampler(SamplerDesc{});
  EXPECT_FALSE(binding->GetVariableByName(ShaderType::kPixel, "constants")->Set(buffer.get()));
  EXPECT_FALSE(binding->GetVariableByName(ShaderType::kPixel, "constants")->Set(sampler.get()));
  EXPECT_TRUE(binding->GetVariableByName(ShaderType::kPixel, "smp")->Set(sampler.get()));
  EXPECT_EQ(TakeMessages().size(), 2u);
}

}  // namespace
}  // namespace brevane::gfx::testing
