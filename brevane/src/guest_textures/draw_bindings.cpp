// The texture and sampler bindings of draws.

#include "draw_bindings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "device/render_device.h"
#include "device/sampler.h"
#include "device/texture.h"
#include "guest_textures.h"
#include "kit/graphics/cvar_cache.h"
#include "kit/graphics/texture_key.h"
#include "targets/resolved_textures.h"

namespace brevane {
namespace {

using kit::graphics::kDimension3D;
using kit::graphics::kDimensionCube;

constexpr uint32_t kFormatK8888 = 6, kFormatK248 = 22, kFormatK248Float = 23;
constexpr uint32_t kSwizzleRgba = 0x688, kSwizzleRggg = 0x248, kSwizzleRrrr = 0;

uint32_t FetchType(const DrawBindings::FetchConstant& fetch) { return fetch[0] & 3; }
uint32_t Format(const DrawBindings::FetchConstant& fetch) { return fetch[1] & 0x3F; }
uint32_t Address(const DrawBindings::FetchConstant& fetch) { return fetch[1] & 0xFFFFF000u; }
uint32_t Dimension(const DrawBindings::FetchConstant& fetch) { return (fetch[5] >> 9) & 3; }
uint32_t FetchSwizzle(const DrawBindings::FetchConstant& fetch) { return (fetch[3] >> 1) & 0xFFF; }
bool IsDepthFormat(uint32_t format) { return format == kFormatK248 || format == kFormatK248Float; }

// Whether resolves can stand for what the fetch reads.
bool ResolveLookupApplies(const DrawBindings::FetchConstant& fetch) {
  return FetchType(fetch) == 2 && ResolvableFormat(Format(fetch));
}

uint32_t ResolveHostSwizzle(gfx::TextureFormat format) {
  switch (format) {
    case gfx::TextureFormat::kRG32Float:
    case gfx::TextureFormat::kRG16Float:
    case gfx::TextureFormat::kRG16Unorm:
    case gfx::TextureFormat::kRG8Unorm:
      return kSwizzleRggg;
    case gfx::TextureFormat::kR32Float:
    case gfx::TextureFormat::kR16Float:
    case gfx::TextureFormat::kR16Unorm:
    case gfx::TextureFormat::kR8Unorm:
      return kSwizzleRrrr;
    default:
      return kSwizzleRgba;
  }
}

gfx::AddressMode AddressModeOf(uint32_t mode) {
  static constexpr gfx::AddressMode kModes[8] = {gfx::AddressMode::kWrap,   gfx::AddressMode::kMirror,
                                                 gfx::AddressMode::kClamp,  gfx::AddressMode::kMirror,
                                                 gfx::AddressMode::kClamp,  gfx::AddressMode::kMirror,
                                                 gfx::AddressMode::kBorder, gfx::AddressMode::kMirror};
  return kModes[mode & 7];
}

}  // namespace

DrawBindings::DrawBindings() = default;
DrawBindings::~DrawBindings() = default;

std::shared_ptr<gfx::Texture> DrawBindings::MakePlaceholder(gfx::RenderDevice& device, gfx::TextureType type,
                                                            const char* name, uint32_t texel) {
  gfx::TextureDesc desc;
  desc.name = name;
  desc.type = type;
  desc.width = desc.height = 1;
  desc.depth_or_array_size = type == gfx::TextureType::kCube ? 6 : 1;
  desc.format = gfx::TextureFormat::kRGBA8Unorm;
  desc.bind_flags = gfx::BindFlags::kShaderResource;
  desc.usage = gfx::Usage::kImmutable;
  const uint32_t faces[6] = {texel, texel, texel, texel, texel, texel};
  gfx::TextureSubresourceData data[6];
  for (uint32_t i = 0; i < 6; ++i) data[i] = {&faces[i], 4, 4};
  return device.CreateTexture(desc, data, desc.depth_or_array_size);
}

bool DrawBindings::CreatePlaceholders(gfx::RenderDevice& device, ResolvedTextures& resolved, GuestTextures& guest) {
  device_ = &device;
  resolved_ = &resolved;
  guest_ = &guest;
  placeholder_2d_ = MakePlaceholder(device, gfx::TextureType::k2DArray, "Brevane placeholder 2D", 0xFFFFFFFFu);
  placeholder_3d_ = MakePlaceholder(device, gfx::TextureType::k3D, "Brevane placeholder 3D", 0xFFFFFFFFu);
  placeholder_cube_ = MakePlaceholder(device, gfx::TextureType::kCube, "Brevane placeholder cube", 0xFFFFFFFFu);
  placeholder_packed_ = MakePlaceholder(device, gfx::TextureType::k2DArray, "Brevane placeholder packed", 0);
  return placeholder_2d_ && placeholder_3d_ && placeholder_cube_ && placeholder_packed_;
}

void DrawBindings::Refresh() {
  resolved_->ApplyInvalidations();
  const uint64_t resolved = resolved_->change_generation();
  const uint64_t guest = guest_->binding_generation();
  if (resolved != seen_resolved_generation_ || guest != seen_guest_generation_) {
    seen_resolved_generation_ = resolved;
    seen_guest_generation_ = guest;
    ++generation_;
  }
}

ResolvedTexture* DrawBindings::ResolveAt(const FetchConstant& fetch, bool cube) {
  return resolved_->FindAtKind(Address(fetch), cube);
}

gfx::TextureView* DrawBindings::TextureViewFor(uint32_t slot, const FetchConstant& fetch, uint32_t kind,
                                               bool is_signed) {
  slot &= 31;
  Refresh();
  const uint32_t kind_index = kind == kDimension3D ? 1 : kind == kDimensionCube ? 2 : 0;
  ViewEntry& entry = views_[(slot * 3 + kind_index) * 2 + (is_signed ? 1 : 0)];
  if (entry.generation == generation_ && entry.fetch == fetch) {
    if (entry.guest_read) resolved_->NoteGuestRead(Address(fetch));
  } else {
    entry.fetch = fetch;
    entry.generation = generation_;
    entry.guest_read = false;
    entry.value = 0;
    entry.view = SelectTextureView(entry, slot, fetch, kind, is_signed);
  }
  if (entry.value) depth_read_as_colour_ = entry.value;
  ++outcomes_[size_t(entry.outcome)];
  return entry.view;
}

gfx::TextureView* DrawBindings::SelectTextureView(ViewEntry& entry, uint32_t slot, const FetchConstant& fetch,
                                                  uint32_t kind, bool is_signed) {
  if (kind != kDimension3D && ResolveLookupApplies(fetch)) {
    const bool cube = kind == kDimensionCube;
    ResolvedTexture* resolve = ResolveAt(fetch, cube);
    if (!resolve) {
      resolved_->NoteGuestRead(Address(fetch));
      entry.guest_read = true;
    } else if (!cube && Format(fetch) == kFormatK8888 && IsDepthFormat(resolve->guest_format)) {
      // A depth buffer read as colour words.
      resolve->read_as_words = true;
      resolve->last_use_frame = resolved_->frame_counter();
      if (resolve->words_written && resolve->packed_view) {
        entry.outcome = Outcome::kResolved;
        entry.value = resolve->guest_address;
        return resolve->packed_view.get();
      }
      entry.outcome = Outcome::kMissing;
      return placeholder_packed_->GetDefaultView(gfx::TextureViewType::kShaderResource);
    } else if (resolve->cube == cube && resolve->view_whole) {
      resolve->last_use_frame = resolved_->frame_counter();
      entry.outcome = Outcome::kResolved;
      return resolve->view_whole.get();
    }
  }
  bool mismatch = false;
  if (gfx::TextureView* view = guest_->BoundTexture(slot, kind, is_signed, mismatch)) {
    entry.outcome = Outcome::kGuest;
    return view;
  }
  entry.outcome = mismatch ? Outcome::kWrongDimension : Outcome::kMissing;
  gfx::Texture* placeholder = kind == kDimension3D     ? placeholder_3d_.get()
                              : kind == kDimensionCube ? placeholder_cube_.get()
                                                       : placeholder_2d_.get();
  return placeholder->GetDefaultView(gfx::TextureViewType::kShaderResource);
}

void DrawBindings::TextureSwizzleFor(uint32_t slot, const FetchConstant& fetch, uint32_t& swizzle, uint32_t& signs) {
  slot &= 31;
  Refresh();
  SlotEntry<Swizzle>& entry = swizzles_[slot];
  if (entry.generation != generation_ || entry.fetch != fetch) {
    entry.fetch = fetch;
    entry.generation = generation_;
    entry.result = {};
    bool done = false;
    const uint32_t dimension = Dimension(fetch);
    if ((dimension == kDimensionCube || dimension != kDimension3D) && ResolveLookupApplies(fetch)) {
      const bool cube = dimension == kDimensionCube;
      if (ResolvedTexture* resolve = ResolveAt(fetch, cube)) {
        const uint32_t fetch_signs = kit::graphics::SwizzledSigns(fetch);
        if (!cube && Format(fetch) == kFormatK8888 && IsDepthFormat(resolve->guest_format)) {
          entry.result = {kit::graphics::CombineSwizzles(FetchSwizzle(fetch), kSwizzleRgba), fetch_signs};
          done = true;
        } else if (resolve->cube == cube && resolve->view_whole) {
          entry.result = {kit::graphics::CombineSwizzles(FetchSwizzle(fetch), ResolveHostSwizzle(resolve->host_format)),
                          fetch_signs};
          done = true;
        }
      }
    }
    if (!done) {
      const kit::graphics::TextureCache::SlotBinding& binding = guest_->binding(slot);
      entry.result = binding.texture ? Swizzle{binding.host_swizzle, binding.swizzled_signs}
                                     : Swizzle{kit::graphics::TextureCache::kResetHostSwizzle, 0};
    }
  }
  swizzle = entry.result.swizzle;
  signs = entry.result.signs;
}

ResolvedTexture* DrawBindings::ResolvedTextureFor(const FetchConstant& fetch) {
  const uint32_t dimension = Dimension(fetch);
  if (FetchType(fetch) != 2 || dimension == kDimension3D || dimension == kDimensionCube ||
      !ResolvableFormat(Format(fetch))) {
    return nullptr;
  }
  Refresh();
  ResolvedTexture* resolve = ResolveAt(fetch, false);
  return resolve && resolve->view_whole ? resolve : nullptr;
}

bool DrawBindings::ReadsScaledResolve(uint32_t slot, const FetchConstant& fetch) {
  slot &= 31;
  Refresh();
  SlotEntry<bool>& entry = scaled_[slot];
  if (entry.generation != generation_ || entry.fetch != fetch) {
    entry.fetch = fetch;
    entry.generation = generation_;
    ResolvedTexture* resolve = ResolvedTextureFor(fetch);
    entry.result = resolve && !resolve->native;
  }
  return entry.result;
}

bool DrawBindings::ReadsDepthAsColour(uint32_t slot, const FetchConstant& fetch) {
  slot &= 31;
  Refresh();
  SlotEntry<bool>& entry = depth_as_colour_[slot];
  if (entry.generation != generation_ || entry.fetch != fetch) {
    entry.fetch = fetch;
    entry.generation = generation_;
    entry.result = false;
    if (FetchType(fetch) == 2 && Dimension(fetch) == kit::graphics::kDimension2D && Format(fetch) == kFormatK8888) {
      ResolvedTexture* resolve = resolved_->FindAt(Address(fetch));
      entry.result = resolve && IsDepthFormat(resolve->guest_format);
    }
  }
  return entry.result;
}

gfx::Sampler* DrawBindings::SamplerFor(const FetchConstant& fetch, uint32_t sampler_word, float lod_bias) {
  const bool depth_as_colour = ReadsDepthAsColour(sampler_word & 31, fetch);
  const uint32_t key_word = (depth_as_colour ? 0x4000u : 0u) + (sampler_word & 0x3FFF);
  thread_local kit::graphics::CachedSetting<int32_t> anisotropic_override;
  const int32_t override_value = kit::graphics::CachedInt32(anisotropic_override, "anisotropic_override", -1);
  std::array<uint32_t, 9> key{};
  std::memcpy(key.data(), fetch.data(), sizeof(uint32_t) * 6);
  key[6] = key_word;
  std::memcpy(&key[7], &lod_bias, sizeof(float));
  key[8] = uint32_t(override_value);
  SamplerCacheEntry& entry = sampler_cache_[(key_word * 0x9E3779B1u) >> 25];
  if (entry.sampler && entry.key == key) return entry.sampler;
  std::shared_ptr<gfx::Sampler> sampler = MakeSampler(fetch, sampler_word, lod_bias, depth_as_colour, override_value);
  entry.key = key;
  entry.sampler = sampler.get();
  return entry.sampler;
}

std::shared_ptr<gfx::Sampler> DrawBindings::MakeSampler(const FetchConstant& fetch, uint32_t sampler_word,
                                                        float lod_bias, bool depth_as_colour,
                                                        int32_t anisotropic_override) {
  auto field = [&](uint32_t word_shift, uint32_t word_bits, uint32_t fetch_shift) {
    const uint32_t mask = (1u << word_bits) - 1;
    const uint32_t from_word = (sampler_word >> word_shift) & mask;
    return from_word == mask ? (fetch[3] >> fetch_shift) & mask : from_word;
  };
  uint32_t mag = field(5, 2, 19), min = field(7, 2, 21), mip = field(9, 2, 23);
  uint32_t aniso_filter = (sampler_word >> 11) & 7;
  if (aniso_filter == 7) aniso_filter = (fetch[3] >> 25) & 7;
  if (depth_as_colour) mag = min = mip = aniso_filter = 0;
  kit::graphics::FetchSubresources sub;
  kit::graphics::FetchConstantSubresources(fetch, sub);
  uint32_t level = aniso_filter;
  if (anisotropic_override >= 0 && anisotropic_override <= 5 && mag == 1 && min == 1 &&
      sub.highest_level >= sub.lowest_level && mip <= 1) {
    level = uint32_t(anisotropic_override);
  }
  const bool asked = level != 0;
  level = std::min(level, 5u);
  const float max_anisotropy = device_->adapter().limits.maxSamplerAnisotropy;
  while (level > 1 && float(1u << (level - 1)) > max_anisotropy) --level;
  if (asked && level < 2) level = 1;
  const std::array<uint32_t, 3> modes = kit::graphics::FetchConstantAddressModes(fetch);
  const uint32_t border = fetch[5] & 3;
  const int32_t bias = int32_t(std::lround(lod_bias * 256.0f)) & 0xFFFF;
  const uint64_t key = uint64_t(modes[0] & 7) | uint64_t(modes[1] & 7) << 3 | uint64_t(modes[2] & 7) << 6 |
                       uint64_t(mag & 3) << 9 | uint64_t(min & 3) << 11 | uint64_t(mip & 3) << 13 |
                       uint64_t(level & 7) << 15 | uint64_t(border) << 18 | uint64_t(sub.lowest_level & 0xF) << 20 |
                       uint64_t(uint32_t(bias)) << 24;
  if (auto found = samplers_.find(key); found != samplers_.end()) return found->second;
  gfx::SamplerDesc desc;
  const bool anisotropic = level > 1;
  if (anisotropic) {
    desc.min_filter = desc.mag_filter = desc.mip_filter = gfx::FilterType::kAnisotropic;
    desc.max_anisotropy = 1u << (level - 1);
  } else {
    desc.mag_filter = mag == 1 ? gfx::FilterType::kLinear : gfx::FilterType::kPoint;
    desc.min_filter = min == 1 ? gfx::FilterType::kLinear : gfx::FilterType::kPoint;
    desc.mip_filter = mip == 1 ? gfx::FilterType::kLinear : gfx::FilterType::kPoint;
  }
  desc.address_u = AddressModeOf(modes[0]);
  desc.address_v = AddressModeOf(modes[1]);
  desc.address_w = AddressModeOf(modes[2]);
  desc.border = border == 1 ? gfx::BorderColor::kOpaqueWhite : gfx::BorderColor::kTransparentBlack;
  desc.mip_lod_bias = lod_bias;
  desc.min_lod = float(sub.lowest_level);
  desc.max_lod = mip == 2 ? desc.min_lod + 0.25f : 1000.0f;
  std::shared_ptr<gfx::Sampler> sampler = device_->CreateSampler(desc);
  samplers_[key] = sampler;
  return sampler;
}

}  // namespace brevane
