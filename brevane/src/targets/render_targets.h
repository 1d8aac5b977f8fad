#pragma once
// The host render targets that stand for the console's EDRAM. Every distinct guest surface
// placement (kind, EDRAM base, pitch, multisample code, format, size, class) has one host
// texture at the class's scale. The EDRAM's byte layout is not modelled: the two aliasing
// questions a resolve or a depth surface raises are answered by base and pitch, and the newest
// writer is found through the executor's draw ordinals. Targets nobody used for a while are freed.
//
//   targets.Initialize(device, scale);
//   HostTarget* target = targets.Get(surface, TargetClass::kNormal);
//   target->last_written = ++draw_ordinal;
//   targets.FreeUnused(frames_per_minute);  // once per frame end

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "renderer/command.h"  // SurfaceDesc

namespace brevane::gfx {
class RenderDevice;
class Texture;
class TextureView;
struct TextureDesc;
enum class TextureFormat : uint16_t;
}  // namespace brevane::gfx

namespace brevane {

enum class TargetClass : uint8_t {
  kNormal = 0,   // render scale
  kReduced = 1,  // the 3D scene at the upscaler's input scale
  kShadow = 2,   // shadow-map scale
  kNative = 3,   // a reduced copy of the screen at scale 1
};

// The surface fields a target is keyed by.
uint32_t SurfacePitch(const SurfaceDesc& surface);           // pixels
uint32_t SurfaceMsaaCode(const SurfaceDesc& surface);        // 0 one, 1 two, 2 four samples
uint32_t SurfaceEdramBase(const SurfaceDesc& surface);       // tiles
uint32_t SurfaceFormat(const SurfaceDesc& surface);          // with the 2_10_10_10 variants folded

struct RenderTargetKey {
  bool is_depth = false;
  uint32_t edram_base = 0;
  uint32_t pitch = 0;
  uint32_t msaa = 0;
  uint32_t format = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  TargetClass target_class = TargetClass::kNormal;

  auto Tie() const { return std::tie(is_depth, edram_base, pitch, msaa, format, width, height, target_class); }
  bool operator<(const RenderTargetKey& other) const { return Tie() < other.Tie(); }
  bool operator==(const RenderTargetKey& other) const { return Tie() == other.Tie(); }
};

struct HostTarget {
  std::shared_ptr<gfx::Texture> texture;
  gfx::TextureView* target_view = nullptr;  // render-target view, or depth-stencil view
  gfx::TextureView* shader_view = nullptr;
  std::shared_ptr<gfx::TextureView> stencil_view;  // depth only
  uint32_t host_width = 0;
  uint32_t host_height = 0;
  uint32_t host_samples = 1;
  uint32_t guest_width = 0;
  uint32_t guest_height = 0;
  gfx::TextureFormat host_format{};
  bool is_depth = false;
  bool float_depth = false;  // the guest's 24-bit float depth
  bool reduced = false;
  bool shadow = false;
  bool native = false;
  float scale_x = 1.0f;
  float scale_y = 1.0f;
  uint64_t last_written = 0;  // the draw ordinal of the last draw, clear or copy into it
  // The depth resolve whose words its last draw read as colour, and that resolve's ordinal.
  uint32_t carried_resolve_address = 0;
  uint64_t carried_resolve_ordinal = 0;
  uint64_t offscreen_streak_frame = 0;
  uint32_t offscreen_streak = 0;
  uint64_t last_use_frame = 0;
};

// The key of a guest surface at a class.
RenderTargetKey KeyOf(const SurfaceDesc& surface, TargetClass target_class);
// A guest size at a scale on the host: max(1, floor(scale x size + 0.5)).
uint32_t ScaledSize(float scale, uint32_t size);

// Bytes of one texture of the description: all mips, times slices and samples.
uint64_t TextureMemoryBytes(const gfx::TextureDesc& desc);

class RenderTargets {
 public:
  RenderTargets();
  ~RenderTargets();
  RenderTargets(const RenderTargets&) = delete;
  RenderTargets& operator=(const RenderTargets&) = delete;

  void Initialize(gfx::RenderDevice& device, float scale_x, float scale_y);
  void SetViewScale(float x, float y) { view_scale_ = {x, y}; }
  void SetShadowScale(float x, float y) { shadow_scale_ = {x, y}; }
  bool supports_d24s8() const { return supports_d24s8_; }

  // Null for no surface, an unsupported format or a failed creation (neither is tried again).
  HostTarget* Get(const SurfaceDesc& surface, TargetClass target_class);
  // The one-sample target that a multisampled surface aliases at its EDRAM base, written last.
  HostTarget* FindAlias(const SurfaceDesc& surface, uint32_t& x_factor, uint32_t& y_factor);
  // The k_8_8_8_8 colour target written after `ordinal` that last wrote a depth surface's words.
  HostTarget* FindColorWrittenAfter(const SurfaceDesc& depth, TargetClass target_class, uint64_t ordinal);
  // Once per frame end: every 600th call frees the targets unused for `frames` frames.
  std::pair<uint32_t, uint64_t> FreeUnused(uint64_t frames);

  uint64_t MemoryBytes() const;
  size_t count() const { return targets_.size(); }
  uint64_t frame_counter() const { return frame_counter_; }

 private:
  std::pair<float, float> ScaleOf(TargetClass target_class) const;

  gfx::RenderDevice* device_ = nullptr;
  bool supports_d24s8_ = false;
  std::pair<float, float> normal_scale_{1.0f, 1.0f};
  std::pair<float, float> view_scale_{1.0f, 1.0f};
  std::pair<float, float> shadow_scale_{1.0f, 1.0f};
  uint64_t frame_counter_ = 0;
  std::map<RenderTargetKey, HostTarget> targets_;
};

}  // namespace brevane
