// Many draws with state changes (pipeline, constants, bindings, vertex buffer) recorded through the
// graphics layer and through raw Vulkan calls, in the same run, with the ratio printed at the end.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "device/buffer.h"
#include "device/device_context.h"
#include "device/pipeline_state.h"
#include "device/render_device.h"
#include "device/resource_signature.h"
#include "device/shader.h"
#include "device/shader_resource_binding.h"
#include "device/texture.h"
#include "ratio_main.h"
#include "shaders/color_frag.h"
#include "shaders/triangle_vert.h"

namespace brevane::gfx {
namespace {

constexpr int kDraws = 2000;
constexpr uint32_t kConstantStride = 256;

struct Scene {
  std::shared_ptr<RenderDevice> device;
  std::shared_ptr<Texture> target;
  std::shared_ptr<Buffer> vertices, constants;
  std::shared_ptr<PipelineResourceSignature> signature;
  std::shared_ptr<PipelineState> pipelines[2];
  std::shared_ptr<ShaderResourceBinding> binding;

  Scene() {
    setenv("VK_DRIVER_FILES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 0);
    EngineCreateInfo info;
    info.features.dynamic_rendering = FeatureState::kEnabled;
    info.dynamic_heap_size = 64ull << 20;
    device = RenderDevice::Create(info);
    if (device == nullptr) std::abort();
    TextureDesc target_desc;
    target_desc.name = "Target";
    target_desc.width = target_desc.height = 64;
    target_desc.format = TextureFormat::kRGBA8Unorm;
    target_desc.bind_flags = BindFlags::kRenderTarget;
    target = device->CreateTexture(target_desc);
    const float triangle[15] = {0, 0, 1, 1, 1, 0.02f, 0, 1, 1, 1, 0, 0.02f, 1, 1, 1};
    BufferDesc vertex_desc{"Vertices", sizeof(triangle), BindFlags::kVertexBuffer};
    vertices = device->CreateBuffer(vertex_desc, triangle);
    BufferDesc constant_desc{"Transform", 16, BindFlags::kUniformBuffer, Usage::kDynamic};
    constants = device->CreateBuffer(constant_desc);
    PipelineResourceSignatureDesc signature_desc;
    signature_desc.name = "Bench";
    signature_desc.resources = {{"Transform", ShaderType::kVertex, ResourceKind::kConstantBuffer}};
    signature = device->CreatePipelineResourceSignature(signature_desc);
    ShaderCreateInfo vs{"VS", ShaderType::kVertex, spirv_triangle_vert, sizeof(spirv_triangle_vert)};
    ShaderCreateInfo ps{"PS", ShaderType::kPixel, spirv_color_frag, sizeof(spirv_color_frag)};
    for (int i = 0; i < 2; ++i) {
      GraphicsPipelineDesc desc;
      desc.name = "Bench pipeline";
      desc.vs = device->CreateShader(vs);
      desc.ps = device->CreateShader(ps);
      desc.input_layout = {{0, 0, 2, VertexValueType::kFloat32, false, 0, 20},
                           {1, 0, 3, VertexValueType::kFloat32, false, 8, 20}};
      desc.rasterizer.cull_mode = CullMode::kNone;
      desc.depth_stencil.depth_enable = false;
      desc.num_render_targets = 1;
      desc.rtv_formats[0] = TextureFormat::kRGBA8Unorm;
      desc.blend.targets[0].blend_enable = i == 1;
      desc.blend.targets[0].dest_blend = BlendFactor::kOne;
      desc.signatures = {signature};
      pipelines[i] = device->CreateGraphicsPipelineState(desc);
    }
    binding = signature->CreateShaderResourceBinding(true);
    binding->GetVariableByName(ShaderType::kVertex, "Transform")->Set(constants.get());
    // Leave the target ready to draw into for the raw path.
    TextureView* rtv = target->GetDefaultView(TextureViewType::kRenderTarget);
    device->immediate_context()->SetRenderTargets(1, &rtv, nullptr, TransitionMode::kTransition);
    device->immediate_context()->WaitForIdle();
  }
};

Scene& GetScene() {
  static Scene scene;
  return scene;
}

void WriteTransform(float* values, int i) {
  values[0] = -1.0f + 0.001f * static_cast<float>(i % 1000);
  values[1] = -1.0f;
  values[2] = values[3] = 1.0f;
}

void BM_LayerDraws(benchmark::State& state) {
  Scene& scene = GetScene();
  DeviceContext& context = *scene.device->immediate_context();
  TextureView* rtv = scene.target->GetDefaultView(TextureViewType::kRenderTarget);
  Buffer* vertex_buffers[] = {scene.vertices.get()};
  for (auto _ : state) {
    context.SetRenderTargets(1, &rtv, nullptr, TransitionMode::kTransition);
    for (int i = 0; i < kDraws; ++i) {
      context.SetPipelineState(scene.pipelines[i & 1].get());
      auto* values = static_cast<float*>(context.MapBuffer(*scene.constants, MapType::kWrite, MapFlags::kDiscard));
      WriteTransform(values, i);
      context.UnmapBuffer(*scene.constants, MapType::kWrite);
      context.CommitShaderResources(scene.binding.get(), TransitionMode::kNone);
      context.SetVertexBuffers(0, 1, vertex_buffers, nullptr, TransitionMode::kNone);
      context.Draw({3});
    }
    context.WaitForIdle();
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
}

// The same work with Vulkan calls only: one command buffer, a ring of constants in one mapped
// buffer, one descriptor set with a dynamic offset.
struct RawState {
  VkCommandPool pool = VK_NULL_HANDLE;
  VkCommandBuffer cmd = VK_NULL_HANDLE;
  VkBuffer ring = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  uint8_t* mapped = nullptr;
  VkDescriptorPool descriptor_pool = VK_NULL_HANDLE;
  VkDescriptorSet set = VK_NULL_HANDLE;
  VkFence fence = VK_NULL_HANDLE;
};

RawState MakeRaw(Scene& scene) {
  RenderDevice& device = *scene.device;
  const VolkDeviceTable& vk = device.vk();
  VkDevice d = device.vk_device();
  RawState raw;
  auto pool_info = MakeVk<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
  pool_info.queueFamilyIndex = device.queue_family();
  vk.vkCreateCommandPool(d, &pool_info, nullptr, &raw.pool);
  auto allocate = MakeVk<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
  allocate.commandPool = raw.pool;
  allocate.commandBufferCount = 1;
  vk.vkAllocateCommandBuffers(d, &allocate, &raw.cmd);
  auto buffer_info = MakeVk<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
  buffer_info.size = kDraws * kConstantStride;
  buffer_info.usage = VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
  vk.vkCreateBuffer(d, &buffer_info, nullptr, &raw.ring);
  VkMemoryRequirements requirements;
  vk.vkGetBufferMemoryRequirements(d, raw.ring, &requirements);
  VkPhysicalDeviceMemoryProperties properties;
  vkGetPhysicalDeviceMemoryProperties(device.vk_physical_device(), &properties);
  auto memory_info = MakeVk<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
  memory_info.allocationSize = requirements.size;
  for (uint32_t i = 0; i < properties.memoryTypeCount; ++i) {
    VkMemoryPropertyFlags wanted = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    if ((requirements.memoryTypeBits & (1u << i)) && (properties.memoryTypes[i].propertyFlags & wanted) == wanted) {
      memory_info.memoryTypeIndex = i;
      break;
    }
  }
  vk.vkAllocateMemory(d, &memory_info, nullptr, &raw.memory);
  vk.vkBindBufferMemory(d, raw.ring, raw.memory, 0);
  void* mapped = nullptr;
  vk.vkMapMemory(d, raw.memory, 0, VK_WHOLE_SIZE, 0, &mapped);
  raw.mapped = static_cast<uint8_t*>(mapped);
  VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 1};
  auto descriptor_pool = MakeVk<VkDescriptorPoolCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO);
  descriptor_pool.maxSets = 1;
  descriptor_pool.poolSizeCount = 1;
  descriptor_pool.pPoolSizes = &size;
  vk.vkCreateDescriptorPool(d, &descriptor_pool, nullptr, &raw.descriptor_pool);
  VkDescriptorSetLayout layout = scene.signature->vk_layout();
  auto set_info = MakeVk<VkDescriptorSetAllocateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO);
  set_info.descriptorPool = raw.descriptor_pool;
  set_info.descriptorSetCount = 1;
  set_info.pSetLayouts = &layout;
  vk.vkAllocateDescriptorSets(d, &set_info, &raw.set);
  VkDescriptorBufferInfo buffer{raw.ring, 0, 16};
  auto write = MakeVk<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
  write.dstSet = raw.set;
  write.descriptorCount = 1;
  write.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
  write.pBufferInfo = &buffer;
  vk.vkUpdateDescriptorSets(d, 1, &write, 0, nullptr);
  auto fence_info = MakeVk<VkFenceCreateInfo>(VK_STRUCTURE_TYPE_FENCE_CREATE_INFO);
  vk.vkCreateFence(d, &fence_info, nullptr, &raw.fence);
  return raw;
}

void BM_RawVulkanDraws(benchmark::State& state) {
  Scene& scene = GetScene();
  RenderDevice& device = *scene.device;
  const VolkDeviceTable& vk = device.vk();
  VkDevice d = device.vk_device();
  RawState raw = MakeRaw(scene);
  VkPipeline pipelines[2] = {scene.pipelines[0]->vk_pipeline(), scene.pipelines[1]->vk_pipeline()};
  VkPipelineLayout layout = scene.pipelines[0]->vk_layout();
  VkBuffer vertex_buffer = scene.vertices->vk_buffer();
  VkDeviceSize vertex_offset = 0;
  for (auto _ : state) {
    vk.vkResetCommandPool(d, raw.pool, 0);
    auto begin = MakeVk<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vk.vkBeginCommandBuffer(raw.cmd, &begin);
    auto attachment = MakeVk<VkRenderingAttachmentInfo>(VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO);
    attachment.imageView = scene.target->GetDefaultView(TextureViewType::kRenderTarget)->vk_view();
    attachment.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    attachment.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    auto rendering = MakeVk<VkRenderingInfo>(VK_STRUCTURE_TYPE_RENDERING_INFO);
    rendering.renderArea = {{0, 0}, {64, 64}};
    rendering.layerCount = 1;
    rendering.colorAttachmentCount = 1;
    rendering.pColorAttachments = &attachment;
    vk.vkCmdBeginRendering(raw.cmd, &rendering);
    VkViewport viewport{0, 0, 64, 64, 0, 1};
    VkRect2D scissor{{0, 0}, {64, 64}};
    vk.vkCmdSetViewport(raw.cmd, 0, 1, &viewport);
    vk.vkCmdSetScissor(raw.cmd, 0, 1, &scissor);
    vk.vkCmdSetStencilReference(raw.cmd, VK_STENCIL_FACE_FRONT_AND_BACK, 0);
    const float blend[4] = {};
    vk.vkCmdSetBlendConstants(raw.cmd, blend);
    for (int i = 0; i < kDraws; ++i) {
      vk.vkCmdBindPipeline(raw.cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipelines[i & 1]);
      uint32_t offset = static_cast<uint32_t>(i) * kConstantStride;
      WriteTransform(reinterpret_cast<float*>(raw.mapped + offset), i);
      vk.vkCmdBindDescriptorSets(raw.cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, 1, &raw.set, 1, &offset);
      vk.vkCmdBindVertexBuffers(raw.cmd, 0, 1, &vertex_buffer, &vertex_offset);
      vk.vkCmdDraw(raw.cmd, 3, 1, 0, 0);
    }
    vk.vkCmdEndRendering(raw.cmd);
    vk.vkEndCommandBuffer(raw.cmd);
    auto submit = MakeVk<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &raw.cmd;
    {
      auto lock = device.LockQueue();
      vk.vkQueueSubmit(device.vk_queue(), 1, &submit, raw.fence);
    }
    vk.vkWaitForFences(d, 1, &raw.fence, VK_TRUE, UINT64_MAX);
    vk.vkResetFences(d, 1, &raw.fence);
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
  vk.vkDestroyFence(d, raw.fence, nullptr);
  vk.vkDestroyDescriptorPool(d, raw.descriptor_pool, nullptr);
  vk.vkDestroyBuffer(d, raw.ring, nullptr);
  vk.vkFreeMemory(d, raw.memory, nullptr);
  vk.vkDestroyCommandPool(d, raw.pool, nullptr);
}

BENCHMARK(BM_LayerDraws)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawVulkanDraws)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brevane::gfx

int main(int argc, char** argv) {
  return kit::bench::RunAndPrintRatios(argc, argv, {{"BM_LayerDraws", "BM_RawVulkanDraws"}});
}
