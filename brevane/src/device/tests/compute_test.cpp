// Compute: a dispatch reads one range of a buffer and writes another through ranged views.
#include "device_fixture.h"

#include "device/fence.h"
#include "device/shader_resource_binding.h"
#include "shaders/scale_add_comp.h"

namespace brevane::gfx::testing {
namespace {

using ComputeTest = DeviceTest;

TEST_F(ComputeTest, DispatchWritesTheRangeItsViewCovers) {
  std::vector<uint32_t> values(256);
  for (uint32_t i = 0; i < 256; ++i) values[i] = i;
  BufferDesc desc;
  desc.name = "Words";
  desc.size = values.size() * 4;
  desc.bind_flags = BindFlags::kShaderResource | BindFlags::kUnorderedAccess;
  auto source = device().CreateBuffer(desc, values.data());
  auto destination = device().CreateBuffer(desc);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(destination, nullptr);
  const uint32_t zeros[256] = {};
  context().UpdateBuffer(*destination, 0, sizeof(zeros), zeros, TransitionMode::kTransition);
  // Elements 64 to 127 in, elements 128 to 191 out.
  auto input = source->CreateView({BufferViewType::kShaderResource, 256, 256});
  auto output = destination->CreateView({BufferViewType::kUnorderedAccess, 512, 256});
  BufferDesc params_desc;
  params_desc.name = "Params";
  params_desc.size = 16;
  params_desc.bind_flags = BindFlags::kUniformBuffer;
  params_desc.usage = Usage::kDynamic;
  auto params = device().CreateBuffer(params_desc);

  ComputePipelineDesc pipeline_desc;
  pipeline_desc.name = "Scale and add";
  pipeline_desc.cs = MakeShader("Scale and add CS", ShaderType::kCompute, spirv_scale_add_comp, sizeof(spirv_scale_add_comp));
  pipeline_desc.layout.default_variable_type = VariableType::kMutable;
  pipeline_desc.layout.variables = {{ShaderType::kCompute, "Params", VariableType::kStatic}};
  pipeline_desc.flags = PipelineFlags::kAsynchronous;
  auto pipeline = device().CreateComputePipelineState(pipeline_desc);
  ASSERT_NE(pipeline, nullptr);
  ASSERT_EQ(pipeline->GetStatus(true), PipelineStatus::kReady);
  ASSERT_NE(pipeline->GetStaticVariableByName(ShaderType::kCompute, "Params"), nullptr);
  pipeline->GetStaticVariableByName(ShaderType::kCompute, "Params")->Set(params.get());
  auto binding = pipeline->CreateShaderResourceBinding(true);
  EXPECT_EQ(binding->GetVariableCount(ShaderType::kCompute), 2u);  // the static one is not among them
  binding->GetVariableByName(ShaderType::kCompute, "Source")->Set(input.get());
  binding->GetVariableByName(ShaderType::kCompute, "Destination")->Set(output.get());

  auto* p = static_cast<uint32_t*>(context().MapBuffer(*params, MapType::kWrite, MapFlags::kDiscard));
  p[0] = 7;
  p[1] = 64;
  context().UnmapBuffer(*params, MapType::kWrite);
  context().SetPipelineState(pipeline.get());
  context().CommitShaderResources(binding.get(), TransitionMode::kTransition);
  ASSERT_TRUE(context().DispatchCompute({1, 1, 1}));
  auto fence = device().CreateFence("Dispatch done");
  context().EnqueueSignal(fence.get(), 5);
  context().Flush();
  ASSERT_TRUE(fence->Wait(5));
  EXPECT_EQ(fence->GetCompletedValue(), 5u);

  std::vector<uint32_t> words = ReadWords(*destination);
  ASSERT_EQ(words.size(), 256u);
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t expected = i >= 128 && i < 192 ? (i - 64) * 2 + 7 : 0;
    ASSERT_EQ(words[i], expected) << i;
  }
}

}  // namespace
}  // namespace brevane::gfx::testing
