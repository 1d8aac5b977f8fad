#pragma once
// Copies, converts and fills rectangles of textures with full-screen-triangle draws: resolves
// and copies of the targets that stand for the EDRAM, pictures drawn into the output, and
// clears of parts of colour and depth-stencil targets. One vertex shader, one pixel shader per
// kind, one constants buffer rewritten before every draw, and pipelines made on first use per
// (kind, target format, variant).
//
//   blitter.Initialize(device);
//   blitter.Blit(context, source_view, BlitKind::kScaled, {0, 0, 640, 360}, target_view, {0, 0, 1280, 720}, {});
//   blitter.FillColor(context, target_view, {8, 8, 16, 16}, color);

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

namespace brevane::gfx {
class Buffer;
class DeviceContext;
class PipelineState;
class RenderDevice;
class Sampler;
class Shader;
class ShaderResourceBinding;
class TextureView;
enum class TextureFormat : uint16_t;
}  // namespace brevane::gfx

namespace brevane {

enum class BlitKind : uint8_t {
  kColor = 0,
  kColorMsaa = 1,
  kDepth = 2,
  kDepthMsaa = 3,
  kScaled = 4,
  kGamma = 5,
  kDepthScaled = 6,
  kDepthToDepth = 7,
  kDepthStencilPacked = 8,
  kPackedToDepth = 9,
  kFillColor = 10,
  kFillDepthStencil = 11,
  kBox = 12,
};

struct BlitOptions {
  int32_t sample_count = 1;
  int32_t sample = -1;  // -1: every sample averaged
  bool swap_red_blue = false;
  float color_factor = 1.0f;
  bool source_2_10_10_10_float = false;
  bool two_bit_alpha = true;
  int32_t swizzle = 1672;  // red, green, blue, alpha
  gfx::TextureView* stencil_view = nullptr;  // kDepthStencilPacked
  bool depth_20e4 = false;
  float tile_scale = 1.0f;
};

struct BlitRect {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

class Blitter {
 public:
  Blitter();
  ~Blitter();
  Blitter(const Blitter&) = delete;
  Blitter& operator=(const Blitter&) = delete;

  bool Initialize(gfx::RenderDevice& device);
  void Blit(gfx::DeviceContext& context, gfx::TextureView* source, BlitKind kind, const BlitRect& source_rect,
            gfx::TextureView* target, const BlitRect& target_rect, const BlitOptions& options);
  void FillColor(gfx::DeviceContext& context, gfx::TextureView* target, const BlitRect& rect, const float color[4]);
  void FillDepthStencil(gfx::DeviceContext& context, gfx::TextureView* target, const BlitRect& rect, bool write_depth,
                        float depth, bool write_stencil, uint8_t stencil);

  struct Pipeline {
    std::shared_ptr<gfx::PipelineState> pipeline;
    std::shared_ptr<gfx::ShaderResourceBinding> binding;
  };
  // The cached pipeline of a kind for a target format; null when it could not be made.
  const Pipeline* GetPipeline(BlitKind kind, gfx::TextureFormat format, uint8_t variant);

 private:
  struct Constants;
  void Draw(gfx::DeviceContext& context, const Pipeline& pipeline, BlitKind kind, gfx::TextureView* target,
            const BlitRect& rect, const Constants& constants);

  gfx::RenderDevice* device_ = nullptr;
  std::shared_ptr<gfx::Shader> vertex_shader_;
  std::map<BlitKind, std::shared_ptr<gfx::Shader>> pixel_shaders_;
  std::map<std::tuple<BlitKind, gfx::TextureFormat, uint8_t>, Pipeline> pipelines_;
  std::shared_ptr<gfx::Buffer> constants_;
  std::shared_ptr<gfx::Sampler> linear_clamp_;
  std::shared_ptr<gfx::Sampler> point_clamp_;
};

}  // namespace brevane
