// Drawing through the layer: a triangle compared with a golden image, the same pipeline made in
// three ways, constant buffers changed between draws of one binding, and occlusion counts.
#include "device_fixture.h"

#include <chrono>
#include <thread>

#include "device/query.h"
#include "device/resource_signature.h"
#include "device/shader_resource_binding.h"
#include "shaders/color_frag.h"
#include "shaders/triangle_vert.h"

namespace brevane::gfx::testing {
namespace {

constexpr uint32_t kSize = 64;

struct Vertex {
  float x, y;
  float r, g, b;
};

class DrawTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_NE(device_, nullptr);
    vs_ = MakeShader("Triangle VS", ShaderType::kVertex, spirv_triangle_vert, sizeof(spirv_triangle_vert));
    ps_ = MakeShader("Colour PS", ShaderType::kPixel, spirv_color_frag, sizeof(spirv_color_frag));
    ASSERT_NE(vs_, nullptr);
    ASSERT_NE(ps_, nullptr);
    target_ = MakeTarget(kSize, kSize);
    BufferDesc constants;
    constants.name = "Transform";
    constants.size = 16;
    constants.bind_flags = BindFlags::kUniformBuffer;
    constants.usage = Usage::kDynamic;
    constants_ = device().CreateBuffer(constants);
  }
  void ReleaseObjects() override {
    vs_.reset();
    ps_.reset();
    target_.reset();
    constants_.reset();
    vertices_.reset();
  }

  GraphicsPipelineDesc PipelineDesc(const char* name, PipelineFlags flags) {
    GraphicsPipelineDesc desc;
    desc.name = name;
    desc.flags = flags;
    desc.vs = vs_;
    desc.ps = ps_;
    desc.input_layout = {{0, 0, 2, VertexValueType::kFloat32, false, 0, sizeof(Vertex)},
                         {1, 0, 3, VertexValueType::kFloat32, false, 8, sizeof(Vertex)}};
    desc.rasterizer.cull_mode = CullMode::kNone;
    desc.depth_stencil.depth_enable = false;
    desc.num_render_targets = 1;
    desc.rtv_formats[0] = TextureFormat::kRGBA8Unorm;
    desc.layout.default_variable_type = VariableType::kMutable;
    return desc;
  }

  void UploadVertices(const std::vector<Vertex>& vertices) {
    BufferDesc desc;
    desc.name = "Vertices";
    desc.size = vertices.size() * sizeof(Vertex);
    desc.bind_flags = BindFlags::kVertexBuffer;
    vertices_ = device().CreateBuffer(desc, vertices.data());
    ASSERT_NE(vertices_, nullptr);
  }

  void WriteTransform(float x, float y, float sx, float sy) {
    auto* values = static_cast<float*>(context().MapBuffer(*constants_, MapType::kWrite, MapFlags::kDiscard));
    values[0] = x;
    values[1] = y;
    values[2] = sx;
    values[3] = sy;
    context().UnmapBuffer(*constants_, MapType::kWrite);
  }

  // Clears the target to dark grey and draws the vertex buffer with the pipeline.
  std::vector<uint8_t> DrawWith(PipelineState& pipeline, uint32_t vertex_count) {
    EXPECT_EQ(pipeline.GetStatus(true), PipelineStatus::kReady);
    auto binding = pipeline.CreateShaderResourceBinding(true);
    binding->GetVariableByName(ShaderType::kVertex, "Transform")->Set(constants_.get());
    TextureView* rtv = target_->GetDefaultView(TextureViewType::kRenderTarget);
    context().SetRenderTargets(1, &rtv, nullptr, TransitionMode::kTransition);
    const float grey[4] = {0.25f, 0.25f, 0.25f, 1};
    context().ClearRenderTarget(rtv, grey, TransitionMode::kTransition);
    WriteTransform(0, 0, 1, 1);
    context().SetPipelineState(&pipeline);
    context().CommitShaderResources(binding.get(), TransitionMode::kTransition);
    Buffer* buffers[] = {vertices_.get()};
    context().SetVertexBuffers(0, 1, buffers, nullptr, TransitionMode::kTransition);
    EXPECT_TRUE(context().Draw({vertex_count}));
    return ReadBack(*target_);
  }

  std::shared_ptr<Shader> vs_, ps_;
  std::shared_ptr<Texture> target_;
  std::shared_ptr<Buffer> constants_, vertices_;
};

const std::vector<Vertex> kTriangle = {
    {-0.75f, 0.75f, 1, 0, 0}, {0.75f, 0.75f, 0, 1, 0}, {0.0f, -0.75f, 0, 0, 1}};

TEST_F(DrawTest, TriangleMatchesItsGoldenImage) {
  UploadVertices(kTriangle);
  auto pipeline = device().CreateGraphicsPipelineState(PipelineDesc("Triangle", PipelineFlags::kNone));
  ASSERT_NE(pipeline, nullptr);
  std::vector<uint8_t> image = DrawWith(*pipeline, 3);
  EXPECT_TRUE(MatchesGolden(image, kSize, kSize, "triangle_64.png", 2));
  // The corners keep the clear colour; the top-left of the triangle (y down) is red-most.
  EXPECT_EQ(image[0], 64);
  auto pixel = [&](uint32_t x, uint32_t y, int channel) { return image[(y * kSize + x) * 4 + channel]; };
  EXPECT_GT(pixel(12, 54, 0), 200);  // near the first vertex
  EXPECT_GT(pixel(32, 10, 2), 200);  // near the third
}

TEST_F(DrawTest, PipelineMadeSynchronouslyAsynchronouslyAndFromPartsDrawsTheSame) {
  UploadVertices(kTriangle);
  auto sync = device().CreateGraphicsPipelineState(PipelineDesc("Synchronous", PipelineFlags::kNone));
  auto async = device().CreateGraphicsPipelineState(PipelineDesc("Asynchronous", PipelineFlags::kAsynchronous));
  ASSERT_NE(sync, nullptr);
  ASSERT_NE(async, nullptr);
  std::vector<uint8_t> reference = DrawWith(*sync, 3);
  EXPECT_EQ(DrawWith(*async, 3), reference);
}

// A device with graphics pipeline libraries, as the renderer asks for them.
class LibraryDrawTest : public DrawTest {
 protected:
  EngineCreateInfo CreateInfo() override {
    EngineCreateInfo info = TestEngineInfo();
    info.device_extensions = {"VK_KHR_pipeline_library", "VK_EXT_graphics_pipeline_library"};
    library_features_.graphicsPipelineLibrary = VK_TRUE;
    info.device_extension_features = &library_features_;
    return info;
  }
  VkPhysicalDeviceGraphicsPipelineLibraryFeaturesEXT library_features_ =
      MakeVk<VkPhysicalDeviceGraphicsPipelineLibraryFeaturesEXT>(
          VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_GRAPHICS_PIPELINE_LIBRARY_FEATURES_EXT);
};

TEST_F(LibraryDrawTest, PipelineLinkedFromPartsDrawsAsTheWholeOneAndIsReplacedByIt) {
  ASSERT_TRUE(device().graphics_pipeline_library());
  UploadVertices(kTriangle);
  auto whole = device().CreateGraphicsPipelineState(PipelineDesc("Whole", PipelineFlags::kNone));
  ASSERT_NE(whole, nullptr);
  std::vector<uint8_t> reference = DrawWith(*whole, 3);
  EXPECT_FALSE(whole->linked_from_parts());

  auto first = device().CreateGraphicsPipelineState(
      PipelineDesc("Linked 1", PipelineFlags::kLinkFromLibrary | PipelineFlags::kAsynchronous));
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->GetStatus(true), PipelineStatus::kReady);  // its parts exist before the second asks
  auto second = device().CreateGraphicsPipelineState(PipelineDesc("Linked 2", PipelineFlags::kLinkFromLibrary));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(DrawWith(*first, 3), reference);
  EXPECT_EQ(DrawWith(*second, 3), reference);
  EXPECT_TRUE(first->linked_from_parts());
  // Both whole pipelines are compiled behind the linked ones; wait for them to take over.
  for (int i = 0; i < 3000 && !(first->replaced_by_whole() && second->replaced_by_whole()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(first->replaced_by_whole() && second->replaced_by_whole());
  EXPECT_EQ(DrawWith(*second, 3), reference);
  PipelineLibraryStatistics stats = device().PipelineLibraryStats();
  EXPECT_EQ(stats.parts_made, 4u);
  EXPECT_EQ(stats.parts_reused, 4u);
  EXPECT_EQ(stats.pipelines_linked, 2u);
  EXPECT_EQ(stats.pipelines_replaced, 2u);
  EXPECT_EQ(stats.made_whole, 0u);
}

TEST_F(DrawTest, OcclusionQueryCountsTheSamplesOfAKnownRectangle) {
  // Two triangles covering pixels 8..24 by 16..24: 16 x 8 = 128 samples.
  auto ndc = [](float pixel) { return pixel / 32.0f - 1.0f; };
  UploadVertices({{ndc(8), ndc(16), 1, 1, 1}, {ndc(24), ndc(16), 1, 1, 1}, {ndc(8), ndc(24), 1, 1, 1},
                  {ndc(24), ndc(16), 1, 1, 1}, {ndc(24), ndc(24), 1, 1, 1}, {ndc(8), ndc(24), 1, 1, 1}});
  auto pipeline = device().CreateGraphicsPipelineState(PipelineDesc("Rectangle", PipelineFlags::kNone));
  ASSERT_NE(pipeline, nullptr);
  auto query = device().CreateQuery(QueryType::kOcclusion, "Rectangle samples");
  ASSERT_NE(query, nullptr);
  QueryResult result;
  EXPECT_FALSE(query->GetData(&result));  // never ran
  auto binding = pipeline->CreateShaderResourceBinding(true);
  binding->GetVariableByName(ShaderType::kVertex, "Transform")->Set(constants_.get());
  TextureView* rtv = target_->GetDefaultView(TextureViewType::kRenderTarget);
  context().SetRenderTargets(1, &rtv, nullptr, TransitionMode::kTransition);
  WriteTransform(0, 0, 1, 1);
  context().SetPipelineState(pipeline.get());
  context().CommitShaderResources(binding.get(), TransitionMode::kTransition);
  Buffer* buffers[] = {vertices_.get()};
  context().SetVertexBuffers(0, 1, buffers, nullptr, TransitionMode::kTransition);
  context().BeginQuery(query.get());
  EXPECT_TRUE(context().Draw({6}));
  context().EndQuery(query.get());
  context().WaitForIdle();
  ASSERT_TRUE(query->GetData(&result));
  EXPECT_EQ(result.samples, 128u);
}

TEST_F(DrawTest, OneBindingDrawsWithEachNewContentsOfItsConstantBuffer) {
  UploadVertices(kTriangle);
  auto pipeline = device().CreateGraphicsPipelineState(PipelineDesc("Moved", PipelineFlags::kNone));
  ASSERT_NE(pipeline, nullptr);
  auto binding = pipeline->CreateShaderResourceBinding(true);
  binding->GetVariableByName(ShaderType::kVertex, "Transform")->Set(constants_.get());
  TextureView* rtv = target_->GetDefaultView(TextureViewType::kRenderTarget);
  context().SetRenderTargets(1, &rtv, nullptr, TransitionMode::kTransition);
  const float black[4] = {0, 0, 0, 1};
  context().ClearRenderTarget(rtv, black, TransitionMode::kTransition);
  context().SetPipelineState(pipeline.get());
  Buffer* buffers[] = {vertices_.get()};
  context().SetVertexBuffers(0, 1, buffers, nullptr, TransitionMode::kTransition);
  // A small triangle in the left half, then one in the right half: same binding, new contents.
  for (float x : {-0.5f, 0.5f}) {
    WriteTransform(x, 0, 0.25f, 0.25f);
    context().CommitShaderResources(binding.get(), TransitionMode::kTransition);
    EXPECT_TRUE(context().Draw({3}));
  }
  std::vector<uint8_t> image = ReadBack(*target_);
  auto lit = [&](uint32_t x, uint32_t y) {
    const uint8_t* p = &image[(y * kSize + x) * 4];
    return p[0] + p[1] + p[2] > 0;
  };
  EXPECT_TRUE(lit(16, 32));
  EXPECT_TRUE(lit(48, 32));
  EXPECT_FALSE(lit(32, 32));
}

TEST_F(DrawTest, DrawWithoutAReadyPipelineRecordsNothing) {
  EXPECT_FALSE(context().Draw({3}));
  EXPECT_FALSE(context().DispatchCompute({}));
}

// A device drawing with render pass objects instead of dynamic rendering.
class RenderPassDrawTest : public DrawTest {
 protected:
  EngineCreateInfo CreateInfo() override {
    EngineCreateInfo info = TestEngineInfo();
    info.features.dynamic_rendering = FeatureState::kDisabled;
    return info;
  }
};

TEST_F(RenderPassDrawTest, TriangleMatchesTheSameGoldenImage) {
  ASSERT_FALSE(device().dynamic_rendering());
  UploadVertices(kTriangle);
  auto pipeline = device().CreateGraphicsPipelineState(PipelineDesc("Triangle", PipelineFlags::kNone));
  ASSERT_NE(pipeline, nullptr);
  EXPECT_TRUE(MatchesGolden(DrawWith(*pipeline, 3), kSize, kSize, "triangle_64.png", 2));
  // A second target of its own size gets a framebuffer of its own.
  target_ = MakeTarget(kSize, kSize);
  EXPECT_TRUE(MatchesGolden(DrawWith(*pipeline, 3), kSize, kSize, "triangle_64.png", 2));
}

TEST_F(DrawTest, DurationAndTimestampQueriesGiveTicksAndTheirFrequency) {
  UploadVertices(kTriangle);
  auto pipeline = device().CreateGraphicsPipelineState(PipelineDesc("Timed", PipelineFlags::kNone));
  auto duration = device().CreateQuery(QueryType::kDuration, "Frame time");
  auto timestamp = device().CreateQuery(QueryType::kTimestamp, "After the frame");
  ASSERT_NE(duration, nullptr);
  ASSERT_NE(timestamp, nullptr);
  context().BeginQuery(duration.get());
  DrawWith(*pipeline, 3);
  context().EndQuery(duration.get());
  context().EndQuery(timestamp.get());
  context().WaitForIdle();
  QueryResult time, stamp;
  ASSERT_TRUE(duration->GetData(&time));
  ASSERT_TRUE(timestamp->GetData(&stamp));
  EXPECT_GT(time.frequency, 0u);
  EXPECT_GT(stamp.timestamp, 0u);
  EXPECT_EQ(stamp.frequency, time.frequency);
}

TEST_F(DrawTest, IndexedDrawAndTextureCopyPlaceTheRectangle) {
  // Four corners of pixels 8..24 by 16..24, drawn as two indexed triangles.
  auto ndc = [](float pixel) { return pixel / 32.0f - 1.0f; };
  UploadVertices({{ndc(8), ndc(16), 1, 0, 0}, {ndc(24), ndc(16), 1, 0, 0}, {ndc(8), ndc(24), 1, 0, 0},
                  {ndc(24), ndc(24), 1, 0, 0}});
  const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
  BufferDesc index_desc;
  index_desc.name = "Indices";
  index_desc.size = sizeof(indices);
  index_desc.bind_flags = BindFlags::kIndexBuffer;
  auto index_buffer = device().CreateBuffer(index_desc, indices);
  auto pipeline = device().CreateGraphicsPipelineState(PipelineDesc("Indexed", PipelineFlags::kNone));
  auto binding = pipeline->CreateShaderResourceBinding(true);
  binding->GetVariableByName(ShaderType::kVertex, "Transform")->Set(constants_.get());
  TextureView* rtv = target_->GetDefaultView(TextureViewType::kRenderTarget);
  context().SetRenderTargets(1, &rtv, nullptr, TransitionMode::kTransition);
  const float black[4] = {0, 0, 0, 1};
  context().ClearRenderTarget(rtv, black, TransitionMode::kTransition);
  WriteTransform(0, 0, 1, 1);
  context().SetPipelineState(pipeline.get());
  context().CommitShaderResources(binding.get(), TransitionMode::kTransition);
  Buffer* buffers[] = {vertices_.get()};
  context().SetVertexBuffers(0, 1, buffers, nullptr, TransitionMode::kTransition);
  context().SetIndexBuffer(index_buffer.get(), 0, TransitionMode::kTransition);
  DrawIndexedAttribs draw;
  draw.num_indices = 6;
  draw.index_type = ValueType::kUint16;
  ASSERT_TRUE(context().DrawIndexed(draw));
  // The rectangle's top-left quarter, copied to the origin of a small texture.
  auto copy = MakeTarget(16, 16);
  context().ClearRenderTarget(copy->GetDefaultView(TextureViewType::kRenderTarget), black, TransitionMode::kTransition);
  Box box{8, 24, 16, 24, 0, 1};
  CopyTextureAttribs attribs;
  attribs.src = target_.get();
  attribs.src_box = &box;
  attribs.dst = copy.get();
  context().CopyTexture(attribs);
  std::vector<uint8_t> image = ReadBack(*copy);
  auto red = [&](uint32_t x, uint32_t y) { return image[(y * 16 + x) * 4]; };
  EXPECT_EQ(red(0, 0), 255);
  EXPECT_EQ(red(15, 7), 255);
  EXPECT_EQ(red(0, 8), 0);  // below the copied rows
}

}  // namespace
}  // namespace brevane::gfx::testing
