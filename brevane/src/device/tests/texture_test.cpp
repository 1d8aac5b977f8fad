// Textures: the kinds the layer makes, typed views of typeless textures, and a block-compressed
// texture sampled through a typed view.
#include "device_fixture.h"

#include <cmath>

#include "device/format_info.h"
#include "device/sampler.h"
#include "device/shader_resource_binding.h"
#include "shaders/fullscreen_vert.h"
#include "shaders/sample_frag.h"

namespace brevane::gfx::testing {
namespace {

using TextureTest = DeviceTest;

TEST_F(TextureTest, MakesEachKindWithItsViews) {
  struct Case {
    const char* name;
    TextureType type;
    uint32_t size, depth_or_slices, mips;
    TextureFormat format;
    BindFlags bind;
  };
  const Case cases[] = {
      {"2D with mips", TextureType::k2D, 16, 1, 5, TextureFormat::kRGBA8Unorm, BindFlags::kShaderResource},
      {"2D array", TextureType::k2DArray, 8, 4, 1, TextureFormat::kR16Float,
       BindFlags::kShaderResource | BindFlags::kRenderTarget},
      {"3D", TextureType::k3D, 8, 8, 1, TextureFormat::kRGBA16Float, BindFlags::kShaderResource},
      {"cube", TextureType::kCube, 8, 6, 1, TextureFormat::kRGBA8Unorm, BindFlags::kShaderResource},
      {"depth-stencil", TextureType::k2D, 8, 1, 1, TextureFormat::kD24UnormS8Uint,
       BindFlags::kDepthStencil | BindFlags::kShaderResource},
      {"storage", TextureType::k2D, 8, 1, 1, TextureFormat::kR32Uint,
       BindFlags::kUnorderedAccess | BindFlags::kShaderResource},
  };
  for (const Case& c : cases) {
    TextureDesc desc;
    desc.name = c.name;
    desc.type = c.type;
    desc.width = desc.height = c.size;
    desc.depth_or_array_size = c.depth_or_slices;
    desc.mip_levels = c.mips;
    desc.format = c.format;
    desc.bind_flags = c.bind;
    auto texture = device().CreateTexture(desc);
    ASSERT_NE(texture, nullptr) << c.name;
    EXPECT_NE(texture->GetDefaultView(TextureViewType::kShaderResource), nullptr) << c.name;
    EXPECT_EQ(texture->GetDefaultView(TextureViewType::kRenderTarget) != nullptr,
              HasAny(c.bind, BindFlags::kRenderTarget)) << c.name;
  }
}

TEST_F(TextureTest, DepthStencilTextureHasAStencilView) {
  TextureDesc desc;
  desc.name = "Depth and stencil";
  desc.width = desc.height = 8;
  desc.format = TextureFormat::kD24UnormS8Uint;
  desc.bind_flags = BindFlags::kDepthStencil | BindFlags::kShaderResource;
  auto texture = device().CreateTexture(desc);
  ASSERT_NE(texture, nullptr);
  TextureViewDesc stencil;
  stencil.aspect = ViewAspect::kStencil;
  stencil.format = TextureFormat::kD24UnormS8Uint;
  auto view = texture->CreateView(stencil);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->texture(), texture.get());
}

TEST_F(TextureTest, ViewsThatDoNotFitAreRefused) {
  TextureDesc desc;
  desc.name = "Typeless";
  desc.width = desc.height = 8;
  desc.mip_levels = 2;
  desc.format = TextureFormat::kRGBA8Typeless;
  auto texture = device().CreateTexture(desc);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetDefaultView(TextureViewType::kShaderResource), nullptr);  // needs a typed view
  struct Case {
    TextureFormat format;
    TextureViewType type;
    uint32_t mip, mips;
    bool made;
  };
  const Case cases[] = {
      {TextureFormat::kRGBA8Unorm, TextureViewType::kShaderResource, 0, 0, true},
      {TextureFormat::kRGBA8UnormSrgb, TextureViewType::kShaderResource, 1, 1, true},
      {TextureFormat::kRGBA8Typeless, TextureViewType::kShaderResource, 0, 0, false},  // still typeless
      {TextureFormat::kRGBA16Float, TextureViewType::kShaderResource, 0, 0, false},    // other texel size
      {TextureFormat::kRGBA8Unorm, TextureViewType::kShaderResource, 1, 2, false},     // past the last mip
      {TextureFormat::kRGBA8Unorm, TextureViewType::kRenderTarget, 0, 1, false},       // not a target
  };
  for (const Case& c : cases) {
    TextureViewDesc view;
    view.view_type = c.type;
    view.format = c.format;
    view.most_detailed_mip = c.mip;
    view.mip_count = c.mips;
    EXPECT_EQ(texture->CreateView(view) != nullptr, c.made) << GetFormatInfo(c.format).name << " mip " << c.mip;
  }
  EXPECT_EQ(TakeMessages().size(), 4u);
}

TEST_F(TextureTest, SamplesABlockCompressedTextureThroughATypedView) {
  // An 8x8 BC1 texture of four blocks: all colour 0 (red), all colour 1 (blue), and the two
  // colours between them (indices 2 and 3).
  const uint32_t blocks[8] = {0x001FF800, 0x00000000, 0x001FF800, 0x55555555,
                              0x001FF800, 0xAAAAAAAA, 0x001FF800, 0xFFFFFFFF};
  TextureDesc desc;
  desc.name = "BC1";
  desc.width = desc.height = 8;
  desc.format = TextureFormat::kBC1Typeless;
  TextureSubresourceData data{blocks, 16, 0};
  auto texture = device().CreateTexture(desc, &data, 1);
  ASSERT_NE(texture, nullptr);
  TextureViewDesc typed;
  typed.format = TextureFormat::kBC1Unorm;
  auto view = texture->CreateView(typed);
  ASSERT_NE(view, nullptr);
  SamplerDesc point;
  point.min_filter = point.mag_filter = point.mip_filter = FilterType::kPoint;
  auto sampler = device().CreateSampler(point);
  EXPECT_EQ(device().CreateSampler(point), sampler);  // cached by description

  GraphicsPipelineDesc pipeline_desc;
  pipeline_desc.name = "Sample";
  pipeline_desc.vs = MakeShader("Fullscreen VS", ShaderType::kVertex, spirv_fullscreen_vert, sizeof(spirv_fullscreen_vert));
  pipeline_desc.ps = MakeShader("Sample PS", ShaderType::kPixel, spirv_sample_frag, sizeof(spirv_sample_frag));
  pipeline_desc.rasterizer.cull_mode = CullMode::kNone;
  pipeline_desc.depth_stencil.depth_enable = false;
  pipeline_desc.num_render_targets = 1;
  pipeline_desc.rtv_formats[0] = TextureFormat::kRGBA8Unorm;
  pipeline_desc.layout.default_variable_type = VariableType::kDynamic;
  auto pipeline = device().CreateGraphicsPipelineState(pipeline_desc);
  ASSERT_NE(pipeline, nullptr);
  auto binding = pipeline->CreateShaderResourceBinding(true);
  ASSERT_TRUE(binding->GetVariableByName(ShaderType::kPixel, "source_texture")->Set(view.get()));
  ASSERT_TRUE(binding->GetVariableByName(ShaderType::kPixel, "source_sampler")->Set(sampler.get()));
  EXPECT_FALSE(binding->GetVariableByName(ShaderType::kPixel, "source_sampler")->Set(view.get()));
  TakeMessages();

  auto target = MakeTarget(8, 8);
  TextureView* rtv = target->GetDefaultView(TextureViewType::kRenderTarget);
  context().SetRenderTargets(1, &rtv, nullptr, TransitionMode::kTransition);
  context().SetPipelineState(pipeline.get());
  context().CommitShaderResources(binding.get(), TransitionMode::kTransition);
  ASSERT_TRUE(context().Draw({3}));
  std::vector<uint8_t> image = ReadBack(*target);
  struct Expected {
    uint32_t x, y;
    int r, g, b;
  };
  const Expected expected[] = {{1, 1, 255, 0, 0}, {5, 1, 0, 0, 255}, {1, 5, 170, 0, 85}, {5, 5, 85, 0, 170}};
  for (const Expected& e : expected) {
    const uint8_t* p = &image[(e.y * 8 + e.x) * 4];
    EXPECT_NEAR(p[0], e.r, 2) << e.x << "," << e.y;
    EXPECT_NEAR(p[1], e.g, 2) << e.x << "," << e.y;
    EXPECT_NEAR(p[2], e.b, 2) << e.x << "," << e.y;
  }
}

}  // namespace
}  // namespace brevane::gfx::testing
