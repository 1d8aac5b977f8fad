// The blitter's shaders, pipelines and draws.

#include "blitter.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "blit_shaders.h"
#include "device/buffer.h"
#include "device/device_context.h"
#include "device/format_info.h"
#include "device/pipeline_state.h"
#include "device/render_device.h"
#include "device/sampler.h"
#include "device/shader.h"
#include "device/shader_resource_binding.h"
#include "device/texture.h"
#include "kit/logging.h"

namespace brevane {
namespace {

bool DrawsDepth(BlitKind kind) {
  return kind == BlitKind::kDepthToDepth || kind == BlitKind::kPackedToDepth || kind == BlitKind::kFillDepthStencil;
}

bool HasSource(BlitKind kind) { return kind != BlitKind::kFillColor && kind != BlitKind::kFillDepthStencil; }

}  // namespace

// The "BlitConstants" block, std140.
struct Blitter::Constants {
  int32_t source_origin[4] = {};
  int32_t target_origin[4] = {};
  int32_t options[4] = {};
  float scale[4] = {};
  int32_t gamma[4] = {};
  int32_t depth[4] = {};
  float fill[4] = {};
};
static_assert(sizeof(int32_t) * 4 * 7 == 112);

Blitter::Blitter() = default;
Blitter::~Blitter() = default;

bool Blitter::Initialize(gfx::RenderDevice& device) {
  device_ = &device;
  auto make = [&](const char* name, gfx::ShaderType type, const uint32_t* words, size_t bytes) {
    gfx::ShaderCreateInfo info;
    info.name = name;
    info.type = type;
    info.spirv = words;
    info.spirv_size = bytes;
    return device.CreateShader(info);
  };
  vertex_shader_ = make("Brevane blit VS", gfx::ShaderType::kVertex, spirv_blit_vert, sizeof(spirv_blit_vert));
  struct PixelShader {
    BlitKind kind;
    const char* name;
    const uint32_t* words;
    size_t bytes;
  };
  const PixelShader shaders[] = {
      {BlitKind::kColor, "Brevane blit color PS", spirv_blit_color_frag, sizeof(spirv_blit_color_frag)},
      {BlitKind::kScaled, "Brevane blit scaled PS", spirv_blit_scaled_frag, sizeof(spirv_blit_scaled_frag)},
      {BlitKind::kDepth, "Brevane blit depth PS", spirv_blit_depth_frag, sizeof(spirv_blit_depth_frag)},
      {BlitKind::kDepthScaled, "Brevane blit depth scaled PS", spirv_blit_depth_scaled_frag,
       sizeof(spirv_blit_depth_scaled_frag)},
      {BlitKind::kDepthToDepth, "Brevane blit depth to depth PS", spirv_blit_depth_to_depth_frag,
       sizeof(spirv_blit_depth_to_depth_frag)},
      {BlitKind::kDepthStencilPacked, "Brevane blit depth stencil packed PS", spirv_blit_depth_stencil_packed_frag,
       sizeof(spirv_blit_depth_stencil_packed_frag)},
      {BlitKind::kPackedToDepth, "Brevane blit packed to depth PS", spirv_blit_packed_to_depth_frag,
       sizeof(spirv_blit_packed_to_depth_frag)},
      {BlitKind::kFillColor, "Brevane fill color PS", spirv_fill_color_frag, sizeof(spirv_fill_color_frag)},
      {BlitKind::kFillDepthStencil, "Brevane fill depth stencil PS", spirv_fill_depth_stencil_frag,
       sizeof(spirv_fill_depth_stencil_frag)},
  };
  for (const PixelShader& shader : shaders) {
    std::shared_ptr<gfx::Shader> pixel = make(shader.name, gfx::ShaderType::kPixel, shader.words, shader.bytes);
    if (!pixel) return false;
    pixel_shaders_[shader.kind] = pixel;
  }
  gfx::BufferDesc constants;
  constants.name = "Brevane blit constants";
  constants.size = sizeof(Constants);
  constants.bind_flags = gfx::BindFlags::kUniformBuffer;
  constants.usage = gfx::Usage::kDynamic;
  constants.cpu_access = gfx::CpuAccess::kWrite;
  constants_ = device.CreateBuffer(constants);
  gfx::SamplerDesc linear;
  linear_clamp_ = device.CreateSampler(linear);
  gfx::SamplerDesc point;
  point.min_filter = point.mag_filter = point.mip_filter = gfx::FilterType::kPoint;
  point_clamp_ = device.CreateSampler(point);
  return vertex_shader_ && constants_ && linear_clamp_ && point_clamp_;
}

const Blitter::Pipeline* Blitter::GetPipeline(BlitKind kind, gfx::TextureFormat format, uint8_t variant) {
  const auto key = std::make_tuple(kind, format, variant);
  auto [it, inserted] = pipelines_.try_emplace(key);
  Pipeline& entry = it->second;
  if (!inserted) return entry.pipeline ? &entry : nullptr;
  auto shader = pixel_shaders_.find(kind);
  if (!device_ || !vertex_shader_ || shader == pixel_shaders_.end()) {
    KIT_LOG_CORE(spdlog::level::err, "[brevane] blit: no pipeline for source {} and target format {}", int(kind),
                 int(format));
    return nullptr;
  }
  gfx::GraphicsPipelineDesc desc;
  desc.name = fmt::format("Brevane blit {}/{}/{}", int(kind), int(format), int(variant));
  desc.vs = vertex_shader_;
  desc.ps = shader->second;
  desc.rasterizer.cull_mode = gfx::CullMode::kNone;
  if (DrawsDepth(kind)) {
    desc.dsv_format = format;
    desc.depth_stencil.depth_enable = true;
    desc.depth_stencil.depth_func = gfx::ComparisonFunc::kAlways;
    desc.depth_stencil.depth_write_enable = kind != BlitKind::kFillDepthStencil || (variant & 1);
    if (kind == BlitKind::kFillDepthStencil && (variant & 2)) {
      desc.depth_stencil.stencil_enable = true;
      desc.depth_stencil.front = {gfx::StencilOp::kReplace, gfx::StencilOp::kReplace, gfx::StencilOp::kReplace,
                                  gfx::ComparisonFunc::kAlways};
      desc.depth_stencil.back = desc.depth_stencil.front;
    }
  } else {
    desc.num_render_targets = 1;
    desc.rtv_formats[0] = format;
    desc.depth_stencil.depth_enable = false;
    desc.depth_stencil.depth_write_enable = false;
  }
  desc.layout.default_variable_type = gfx::VariableType::kMutable;
  desc.layout.variables = {{gfx::ShaderType::kPixel, "BlitConstants", gfx::VariableType::kStatic}};
  if (HasSource(kind)) {
    desc.layout.variables.push_back({gfx::ShaderType::kPixel, "source", gfx::VariableType::kDynamic});
    desc.layout.variables.push_back({gfx::ShaderType::kPixel, "source_sampler", gfx::VariableType::kDynamic});
  }
  if (kind == BlitKind::kDepthStencilPacked) {
    desc.layout.variables.push_back({gfx::ShaderType::kPixel, "stencil", gfx::VariableType::kDynamic});
    desc.layout.variables.push_back({gfx::ShaderType::kPixel, "stencil_sampler", gfx::VariableType::kStatic});
  }
  std::shared_ptr<gfx::PipelineState> pipeline = device_->CreateGraphicsPipelineState(desc);
  if (!pipeline) {
    KIT_LOG_CORE(spdlog::level::err, "[brevane] blit: no pipeline for source {} and target format {}", int(kind),
                 int(format));
    return nullptr;
  }
  if (gfx::ShaderResourceVariable* constants = pipeline->GetStaticVariableByName(gfx::ShaderType::kPixel, "BlitConstants")) {
    constants->Set(constants_.get());
  }
  if (gfx::ShaderResourceVariable* sampler = pipeline->GetStaticVariableByName(gfx::ShaderType::kPixel, "stencil_sampler")) {
    sampler->Set(point_clamp_.get());
  }
  entry.binding = pipeline->CreateShaderResourceBinding(true);
  entry.pipeline = std::move(pipeline);
  return &entry;
}

void Blitter::Draw(gfx::DeviceContext& context, const Pipeline& pipeline, BlitKind kind, gfx::TextureView* target,
                   const BlitRect& rect, const Constants& constants) {
  void* mapped = context.MapBuffer(*constants_, gfx::MapType::kWrite, gfx::MapFlags::kDiscard);
  if (!mapped) return;
  std::memcpy(mapped, &constants, sizeof(constants));
  context.UnmapBuffer(*constants_, gfx::MapType::kWrite);
  if (DrawsDepth(kind)) {
    context.SetRenderTargets(0, nullptr, target, gfx::TransitionMode::kTransition);
  } else {
    context.SetRenderTargets(1, &target, nullptr, gfx::TransitionMode::kTransition);
  }
  const gfx::Viewport viewport{float(rect.x), float(rect.y), float(rect.width), float(rect.height), 0.0f, 1.0f};
  context.SetViewports(1, &viewport);
  const gfx::Rect scissor{std::max(rect.x, 0), std::max(rect.y, 0), std::max(rect.x + rect.width, 0),
                          std::max(rect.y + rect.height, 0)};
  context.SetScissorRects(1, &scissor);
  context.SetPipelineState(pipeline.pipeline.get());
  context.CommitShaderResources(pipeline.binding.get(), gfx::TransitionMode::kTransition);
  context.Draw({3, 1, 0, 0});
}

void Blitter::Blit(gfx::DeviceContext& context, gfx::TextureView* source, BlitKind kind, const BlitRect& source_rect,
                   gfx::TextureView* target, const BlitRect& target_rect, const BlitOptions& options) {
  if (!source || !target || target_rect.width <= 0 || target_rect.height <= 0) return;
  if (kind == BlitKind::kDepthStencilPacked && !options.stencil_view) return;
  const Pipeline* pipeline = GetPipeline(kind, target->desc().format != gfx::TextureFormat{}
                                                   ? target->desc().format
                                                   : target->texture()->desc().format,
                                         0);
  if (!pipeline) return;
  Constants constants;
  constants.source_origin[0] = source_rect.x;
  constants.source_origin[1] = source_rect.y;
  constants.source_origin[2] = source_rect.width;
  constants.source_origin[3] = source_rect.height;
  constants.target_origin[0] = target_rect.x;
  constants.target_origin[1] = target_rect.y;
  constants.target_origin[2] = target_rect.width;
  constants.target_origin[3] = target_rect.height;
  constants.options[0] = options.swap_red_blue ? 1 : 0;
  constants.options[1] = options.sample_count;
  constants.options[2] = options.sample;
  constants.options[3] = options.swizzle;
  constants.scale[0] = options.color_factor;
  constants.scale[1] = options.source_2_10_10_10_float ? (options.two_bit_alpha ? 1.0f : 2.0f) : 0.0f;
  constants.scale[2] = options.tile_scale;
  constants.depth[0] = options.depth_20e4 ? 1 : 0;
  if (gfx::ShaderResourceVariable* variable = pipeline->binding->GetVariableByName(gfx::ShaderType::kPixel, "source")) {
    variable->Set(source);
  }
  // Depth cannot be filtered: a depth source is read through the point sampler.
  const gfx::TextureFormat source_format = source->desc().format != gfx::TextureFormat{}
                                               ? source->desc().format
                                               : source->texture()->desc().format;
  if (gfx::ShaderResourceVariable* sampler =
          pipeline->binding->GetVariableByName(gfx::ShaderType::kPixel, "source_sampler")) {
    sampler->Set(gfx::GetFormatInfo(source_format).has_depth ? point_clamp_.get() : linear_clamp_.get());
  }
  if (kind == BlitKind::kDepthStencilPacked) {
    if (gfx::ShaderResourceVariable* variable = pipeline->binding->GetVariableByName(gfx::ShaderType::kPixel, "stencil")) {
      variable->Set(options.stencil_view);
    }
  }
  Draw(context, *pipeline, kind, target, target_rect, constants);
}

void Blitter::FillColor(gfx::DeviceContext& context, gfx::TextureView* target, const BlitRect& rect,
                        const float color[4]) {
  if (!target || rect.width <= 0 || rect.height <= 0) return;
  const Pipeline* pipeline = GetPipeline(BlitKind::kFillColor, target->texture()->desc().format, 0);
  if (!pipeline) return;
  Constants constants;
  std::memcpy(constants.fill, color, sizeof(constants.fill));
  Draw(context, *pipeline, BlitKind::kFillColor, target, rect, constants);
}

void Blitter::FillDepthStencil(gfx::DeviceContext& context, gfx::TextureView* target, const BlitRect& rect,
                               bool write_depth, float depth, bool write_stencil, uint8_t stencil) {
  if (!target || rect.width <= 0 || rect.height <= 0) return;
  const gfx::TextureFormat format = target->texture()->desc().format;
  write_stencil = write_stencil && gfx::GetFormatInfo(format).has_stencil;
  if (!write_depth && !write_stencil) return;
  const Pipeline* pipeline =
      GetPipeline(BlitKind::kFillDepthStencil, format, uint8_t((write_depth ? 1 : 0) + (write_stencil ? 2 : 0)));
  if (!pipeline) return;
  Constants constants;
  constants.fill[0] = depth;
  if (write_stencil) context.SetStencilRef(stencil);
  Draw(context, *pipeline, BlitKind::kFillDepthStencil, target, rect, constants);
}

}  // namespace brevane
