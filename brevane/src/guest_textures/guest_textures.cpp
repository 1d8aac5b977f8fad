// Guest textures: host formats, creation, change detection and the compute load path.

#include "guest_textures.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "device/buffer.h"
#include "device/device_context.h"
#include "device/format_info.h"
#include "device/pipeline_state.h"
#include "device/render_device.h"
#include "device/shader.h"
#include "device/shader_resource_binding.h"
#include "device/texture.h"
#include "guest_memory.h"
#include "kit/graphics/xenos_registers.h"
#include "kit/logging.h"
#include "load_shaders.h"
#include "targets/render_targets.h"
#include "targets/resolved_textures.h"

namespace brevane {
namespace {

using gfx::TextureFormat;
using kit::graphics::kDimension3D;
using kit::graphics::kDimensionCube;

constexpr uint16_t kRgba = 0x688, kRrrr = 0x000, kRgbb = 0x488, kBrgg = 0x242, kBgra = 0x60A, kRggg = 0x248;
constexpr uint32_t kFetchConstantBase = 0x4800;  // register of fetch constant 0; six words each
constexpr uint64_t kStagingMinimum = 0x400000;

constexpr HostFormatEntry kUnsupported{TextureFormat::kUnknown, GuestTextures::kNoLoadShader, false, kRgba,
                                       TextureFormat::kUnknown};

std::array<HostFormatEntry, 64> BuildFormatTable() {
  std::array<HostFormatEntry, 64> table;
  table.fill(kUnsupported);
  auto set = [&](uint32_t guest, TextureFormat host, uint8_t shader, bool bc, uint16_t swizzle,
                 TextureFormat signed_view = TextureFormat::kUnknown) {
    table[guest] = {host, shader, bc, swizzle, signed_view};
  };
  set(2, TextureFormat::kR8Unorm, 0, false, kRrrr, TextureFormat::kR8Snorm);
  set(3, TextureFormat::kB5G5R5A1Unorm, 5, false, kRgba);
  set(4, TextureFormat::kRGBA8Unorm, 7, false, kRgbb);
  set(5, TextureFormat::kB5G6R5Unorm, 8, false, kBrgg);
  set(6, TextureFormat::kRGBA8Unorm, 2, false, kRgba, TextureFormat::kRGBA8Snorm);
  set(7, TextureFormat::kRGB10A2Unorm, 2, false, kBgra);
  set(8, TextureFormat::kR8Unorm, 0, false, kRrrr, TextureFormat::kR8Snorm);
  set(10, TextureFormat::kRG8Unorm, 1, false, kRggg, TextureFormat::kRG8Snorm);
  set(11, TextureFormat::kRGBA8Unorm, 13, false, kRgbb);
  set(12, TextureFormat::kRGBA8Unorm, 15, false, kRgbb);
  set(15, TextureFormat::kRGBA8Unorm, 11, false, kRgba);
  set(16, TextureFormat::kRGBA16Unorm, 18, false, kRgbb);
  set(17, TextureFormat::kRGBA16Unorm, 16, false, kRgbb);
  set(18, TextureFormat::kBC1Unorm, 3, true, kRgba);
  set(19, TextureFormat::kBC2Unorm, 4, true, kRgba);
  set(20, TextureFormat::kBC3Unorm, 4, true, kRgba);
  set(22, TextureFormat::kR32Float, 35, false, kRrrr);
  set(23, TextureFormat::kR32Float, 36, false, kRrrr);
  set(24, TextureFormat::kR16Unorm, 1, false, kRrrr, TextureFormat::kR16Snorm);
  set(25, TextureFormat::kRG16Unorm, 2, false, kRggg, TextureFormat::kRG16Snorm);
  set(26, TextureFormat::kRGBA16Unorm, 3, false, kRgba, TextureFormat::kRGBA16Snorm);
  set(27, TextureFormat::kR16Float, 1, false, kRrrr);
  set(28, TextureFormat::kRG16Float, 2, false, kRggg);
  set(29, TextureFormat::kRGBA16Float, 3, false, kRgba);
  set(30, TextureFormat::kR16Float, 1, false, kRrrr);
  set(31, TextureFormat::kRG16Float, 2, false, kRggg);
  set(32, TextureFormat::kRGBA16Float, 3, false, kRgba);
  set(36, TextureFormat::kR32Float, 2, false, kRrrr);
  set(37, TextureFormat::kRG32Float, 3, false, kRggg);
  set(38, TextureFormat::kRGBA32Float, 4, false, kRgba);
  set(49, TextureFormat::kBC5Unorm, 4, true, kRggg);
  set(50, TextureFormat::kRGBA8Unorm, 2, false, kRgba, TextureFormat::kRGBA8Snorm);
  set(51, TextureFormat::kBC1Unorm, 3, true, kRgba);
  set(52, TextureFormat::kBC2Unorm, 4, true, kRgba);
  set(53, TextureFormat::kBC3Unorm, 4, true, kRgba);
  set(54, TextureFormat::kRGB10A2Unorm, 2, false, kBgra);
  set(55, TextureFormat::kRGBA16Unorm, 18, false, kRgbb);
  set(56, TextureFormat::kRGBA16Unorm, 16, false, kRgbb);
  set(58, TextureFormat::kR8Unorm, 30, false, kRrrr);
  set(59, TextureFormat::kBC4Unorm, 3, true, kRrrr);
  set(60, TextureFormat::kRG8Unorm, 34, false, kRggg);
  return table;
}

// What block-compressed formats become when the host cannot take their blocks.
HostFormatEntry DecompressionEntry(uint32_t guest_format) {
  switch (guest_format) {
    case 18:
    case 51:
      return {TextureFormat::kRGBA8Unorm, 26, false, kRgba, TextureFormat::kUnknown};
    case 19:
    case 52:
      return {TextureFormat::kRGBA8Unorm, 27, false, kRgba, TextureFormat::kUnknown};
    case 20:
    case 53:
      return {TextureFormat::kRGBA8Unorm, 28, false, kRgba, TextureFormat::kUnknown};
    case 49:
      return {TextureFormat::kRG8Unorm, 29, false, kRggg, TextureFormat::kUnknown};
    case 59:
      return {TextureFormat::kR8Unorm, 33, false, kRrrr, TextureFormat::kUnknown};
    default:
      return kUnsupported;
  }
}

// The typeless form a texture with a signed view is created with; kUnknown when the device layer
// has none (the texture then has its unsigned view only).
TextureFormat TypelessForm(TextureFormat format) {
  return format == TextureFormat::kRGBA8Unorm ? TextureFormat::kRGBA8Typeless : TextureFormat::kUnknown;
}

uint32_t CeilDiv(uint32_t value, uint32_t divisor) { return (value + divisor - 1) / divisor; }

}  // namespace

const HostFormatEntry& GuestTextures::FormatEntry(uint32_t guest_format) {
  static const std::array<HostFormatEntry, 64> table = BuildFormatTable();
  return table[guest_format & 63];
}

HostFormatEntry GuestTextures::EntryFor(const TextureKey& key) const {
  const uint32_t guest_format = uint32_t(key.format());
  const HostFormatEntry& entry = FormatEntry(guest_format);
  if (!entry.host_block_compressed) return entry;
  const kit::graphics::TextureFormatRecord& record = kit::graphics::TextureFormatInfo(guest_format);
  if (!bc_supported_ || key.width() % record.block_width != 0 || key.height() % record.block_height != 0) {
    return DecompressionEntry(guest_format);
  }
  return entry;
}

GuestTextures::HostTexture::HostTexture(GuestTextures& owner, const TextureKey& key,
                                        std::shared_ptr<gfx::Texture> texture, std::shared_ptr<gfx::TextureView> view,
                                        std::shared_ptr<gfx::TextureView> signed_view, uint64_t size)
    : Texture(owner, key),
      owner_(owner),
      texture_(std::move(texture)),
      view_(std::move(view)),
      signed_view_(std::move(signed_view)),
      size_(size) {
  ReportHostMemory(size_);
  ++owner_.statistics_.host_textures;
  owner_.statistics_.host_bytes += size_;
}

GuestTextures::HostTexture::~HostTexture() {
  --owner_.statistics_.host_textures;
  owner_.statistics_.host_bytes -= size_;
  signed_view_.reset();
  view_.reset();
  texture_.reset();
}

GuestTextures::GuestTextures(const uint32_t* registers, const uint8_t* physical_memory, GuestMemory& guest_memory,
                             ResolvedTextures* resolved, gfx::RenderDevice& device, gfx::DeviceContext& context)
    : TextureCache(registers, guest_memory, 1, 1),
      register_file_(registers),
      physical_memory_(physical_memory),
      guest_memory_(guest_memory),
      resolved_(resolved),
      device_(device),
      context_(context) {}

GuestTextures::~GuestTextures() {
  ReleaseAllTextures(true);
  staging_.reset();
  for (LoadPipeline& pipeline : pipelines_) pipeline = LoadPipeline{};
}

bool GuestTextures::Initialize() {
  bc_supported_ = device_.features().texture_compression_bc == gfx::FeatureState::kEnabled;
  if (!bc_supported_) {
    KIT_LOG_CORE(spdlog::level::warn, "[brevane] no BC texture formats: compressed textures are decompressed");
  }
  gfx::BufferDesc constants;
  constants.name = "Brevane texture load constants";
  constants.size = sizeof(uint32_t) * 12;
  constants.bind_flags = gfx::BindFlags::kUniformBuffer;
  constants.usage = gfx::Usage::kDynamic;
  constants_ = device_.CreateBuffer(constants);
  for (const LoadShader& shader : LoadShaders()) {
    gfx::ShaderCreateInfo info;
    info.name = shader.name;
    info.type = gfx::ShaderType::kCompute;
    info.spirv = shader.spirv;
    info.spirv_size = shader.spirv_bytes;
    std::shared_ptr<gfx::Shader> compute = device_.CreateShader(info);
    if (!compute) {
      KIT_LOG_CORE(spdlog::level::err, "[brevane] texture load shader {}: the device did not accept it", shader.name);
      continue;
    }
    gfx::ComputePipelineDesc desc;
    desc.name = fmt::format("Brevane {}", shader.name);
    desc.cs = compute;
    desc.layout.default_variable_type = gfx::VariableType::kDynamic;
    std::shared_ptr<gfx::PipelineState> pipeline = device_.CreateComputePipelineState(desc);
    if (!pipeline) {
      KIT_LOG_CORE(spdlog::level::err, "[brevane] texture load pipeline {}: the device did not create it",
                   shader.name);
      continue;
    }
    LoadPipeline entry;
    entry.pipeline = pipeline;
    entry.binding = pipeline->CreateShaderResourceBinding(true);
    if (entry.binding) {
      entry.dest = entry.binding->GetVariableByName(gfx::ShaderType::kCompute, "XeTextureLoadDest");
      entry.source = entry.binding->GetVariableByName(gfx::ShaderType::kCompute, "XeTextureLoadSource");
      entry.constants = entry.binding->GetVariableByName(gfx::ShaderType::kCompute, "XeTextureLoadConstants");
    }
    if (!entry.dest || !entry.source || !entry.constants || !constants_) {
      KIT_LOG_CORE(spdlog::level::err, "[brevane] texture load pipeline {}: resources not found by name",
                   shader.name);
      continue;
    }
    entry.constants->Set(constants_.get());
    pipelines_[shader.index] = std::move(entry);
  }
  return true;
}

void GuestTextures::BeginFrame(uint64_t submission, uint64_t completed_submission) {
  EvictUnused(completed_submission);
  OnSubmissionBegin(submission);
  OnFrameBegin();
  ++binding_generation_;
}

void GuestTextures::PrepareTextures(uint32_t used_slot_mask) {
  for (uint32_t mask = used_slot_mask; mask;) {
    const uint32_t slot = uint32_t(__builtin_ctz(mask));
    mask &= mask - 1;
    kit::graphics::FetchConstant current;
    std::memcpy(current.data(), register_file_ + kFetchConstantBase + slot * 6, sizeof(current));
    if (!(fetch_copies_valid_ >> slot & 1) || fetch_copies_[slot] != current) {
      fetch_copies_[slot] = current;
      fetch_copies_valid_ |= 1u << slot;
      MarkSlotOutOfSync(slot);
    }
  }
  guest_memory_.RaiseTextureRequestDepth();
  TextureCache::PrepareTextures(used_slot_mask);
  guest_memory_.LowerTextureRequestDepth();
}

gfx::TextureView* GuestTextures::BoundTexture(uint32_t slot, uint32_t expected_kind, bool is_signed, bool& mismatch) {
  mismatch = false;
  const SlotBinding& bound = binding(slot);
  auto* texture = static_cast<HostTexture*>(bound.texture);
  if (!texture) return nullptr;
  const uint32_t dimension = texture->key().dimension();
  const bool fits = expected_kind == kDimension3D     ? dimension == kDimension3D
                    : expected_kind == kDimensionCube ? dimension == kDimensionCube
                                                      : dimension <= 1;
  if (!fits) {
    mismatch = true;
    return nullptr;
  }
  texture->Touch();
  if (is_signed && texture->signed_view()) return texture->signed_view();
  return texture->view();
}

uint32_t GuestTextures::HostSwizzleForKey(const TextureKey& key) const { return EntryFor(key).swizzle; }

uint32_t GuestTextures::MaxHostWidthHeight(uint32_t dimension) const {
  return dimension == kDimension3D ? 2048 : 16384;
}

uint32_t GuestTextures::MaxHostDepthOrLayers(uint32_t dimension) const {
  return dimension == kDimensionCube ? 6 : 2048;
}

void GuestTextures::OnBindingsChanged(uint32_t) { ++binding_generation_; }

std::unique_ptr<kit::graphics::TextureCache::Texture> GuestTextures::CreateTexture(const TextureKey& key) {
  const HostFormatEntry entry = EntryFor(key);
  if (entry.host == TextureFormat::kUnknown || !has_load_pipeline(entry.load_shader)) {
    ++statistics_.not_created;
    return nullptr;
  }
  const uint32_t dimension = key.dimension();
  gfx::TextureDesc desc;
  desc.name = fmt::format("Brevane texture {} format {}", key.base_page() * 4096u, uint32_t(key.format()));
  desc.type = dimension == kDimension3D     ? gfx::TextureType::k3D
              : dimension == kDimensionCube ? gfx::TextureType::kCube
                                            : gfx::TextureType::k2DArray;
  desc.width = key.width();
  desc.height = key.height();
  desc.depth_or_array_size = dimension == kDimensionCube ? 6 : key.depth_or_array_size();
  desc.mip_levels = key.mip_max_level() + 1;
  desc.bind_flags = gfx::BindFlags::kShaderResource;
  desc.usage = gfx::Usage::kDefault;
  const TextureFormat typeless =
      entry.signed_view != TextureFormat::kUnknown ? TypelessForm(entry.host) : TextureFormat::kUnknown;
  desc.format = typeless != TextureFormat::kUnknown ? typeless : entry.host;
  std::shared_ptr<gfx::Texture> texture = device_.CreateTexture(desc);
  if (!texture) {
    KIT_LOG_CORE(spdlog::level::err, "[brevane] could not create {} ({}x{}x{}, {} mips)", desc.name, desc.width,
                 desc.height, desc.depth_or_array_size, desc.mip_levels);
    return nullptr;
  }
  const gfx::TextureType view_type = desc.type;
  std::shared_ptr<gfx::TextureView> view, signed_view;
  if (typeless != TextureFormat::kUnknown) {
    gfx::TextureViewDesc view_desc;
    view_desc.format = entry.host;
    view_desc.dimension = view_type;
    view = texture->CreateView(view_desc);
    view_desc.format = entry.signed_view;
    signed_view = texture->CreateView(view_desc);
  } else if (gfx::TextureView* default_view = texture->GetDefaultView(gfx::TextureViewType::kShaderResource)) {
    view = default_view->Ref();
  }
  const uint64_t size = TextureMemoryBytes(desc);
  return std::make_unique<HostTexture>(*this, key, std::move(texture), std::move(view), std::move(signed_view), size);
}

bool GuestTextures::LoadFromHostResolveCopy(Texture& texture, bool load_base, bool) {
  if (!load_base || !resolved_ || !ResolvableFormat(uint32_t(texture.key().format()))) return false;
  return resolved_->FindAt(texture.key().base_page() * 4096u) != nullptr;
}

bool GuestTextures::UploadTextureData(Texture& base_texture, bool load_base, bool load_mips) {
  auto& texture = static_cast<HostTexture&>(base_texture);
  const TextureKey& key = texture.key();
  bool base_changed = false, mips_changed = false;
  uint64_t base_hash = 0, mip_hash = 0;
  if (load_base) {
    const uint64_t address = uint64_t(key.base_page()) * 4096;
    if (address + texture.base_size() > kit::graphics::SharedMemory::kBufferSize) return false;
    base_hash = XXH3_64bits(physical_memory_ + address, texture.base_size());
    base_changed = !texture.base_hash_valid || base_hash != texture.base_hash;
  }
  if (load_mips) {
    const uint64_t address = uint64_t(key.mip_page()) * 4096;
    if (address + texture.mips_size() > kit::graphics::SharedMemory::kBufferSize) return false;
    mip_hash = XXH3_64bits(physical_memory_ + address, texture.mips_size());
    mips_changed = !texture.mip_hash_valid || mip_hash != texture.mip_hash;
  }
  if (!base_changed && !mips_changed) {
    ++statistics_.skipped_loads;
    return true;
  }
  if (!LoadTexture(texture, base_changed, mips_changed)) return false;
  if (base_changed) {
    texture.base_hash = base_hash;
    texture.base_hash_valid = true;
  }
  if (mips_changed) {
    texture.mip_hash = mip_hash;
    texture.mip_hash_valid = true;
  }
  return true;
}

std::shared_ptr<gfx::BufferView> GuestTextures::GuestRangeView(uint32_t element_bytes, uint32_t address,
                                                                uint32_t size) {
  const uint32_t unit = std::max<uint32_t>(16, element_bytes);
  const uint64_t rounded = (uint64_t(size) + unit - 1) / unit * unit;
  if (size == 0 || uint64_t(address) + rounded > kit::graphics::SharedMemory::kBufferSize) return nullptr;
  gfx::Buffer* mirror = guest_memory_.buffer();
  if (!mirror) return nullptr;
  return mirror->CreateView({gfx::BufferViewType::kShaderResource, address, rounded});
}

bool GuestTextures::EnsureStaging(uint64_t size) {
  if (staging_ && staging_size_ >= size) return true;
  uint64_t new_size = std::max(kStagingMinimum, staging_size_);
  while (new_size < size) new_size *= 2;
  staging_.reset();
  staging_size_ = 0;
  gfx::BufferDesc desc;
  desc.name = "Brevane texture load";
  desc.size = new_size;
  desc.bind_flags = gfx::BindFlags::kUnorderedAccess;
  desc.usage = gfx::Usage::kDefault;
  staging_ = device_.CreateBuffer(desc);
  if (!staging_) return false;
  staging_size_ = new_size;
  return true;
}

bool GuestTextures::LoadTexture(HostTexture& texture, bool load_base, bool load_mips) {
  const TextureKey& key = texture.key();
  const HostFormatEntry entry = EntryFor(key);
  if (!has_load_pipeline(entry.load_shader)) return false;
  LoadPipeline& pipeline = pipelines_[entry.load_shader];
  const LoadShader& shader = *FindLoadShader(entry.load_shader);
  const kit::graphics::GuestLayout& layout = texture.guest_layout();
  const kit::graphics::TextureFormatRecord& guest = kit::graphics::TextureFormatInfo(key.format());
  const gfx::FormatInfo& host = gfx::GetFormatInfo(entry.host);

  const uint32_t first = load_base ? 0 : 1;
  const uint32_t last = load_mips ? key.mip_max_level() : 0;
  if (last < first) return true;
  const bool has_packed = layout.packed_level != ~0u;
  const uint32_t packed = layout.packed_level;
  const uint32_t computed_first = has_packed && packed < first ? packed : first;
  const uint32_t computed_last = has_packed ? std::min(packed, last) : last;
  if (computed_last < computed_first) return true;

  const bool volume = key.dimension() == kDimension3D;
  const uint32_t layers = volume ? 1 : (key.dimension() == kDimensionCube ? 6 : key.depth_or_array_size());
  const uint32_t host_block_w = entry.host_block_compressed ? guest.block_width : 1;
  const uint32_t host_block_h = entry.host_block_compressed ? guest.block_height : 1;
  const uint32_t host_bpb = host.block_bytes;
  const uint32_t row_multiple = (entry.host_block_compressed ? 1 : guest.block_width) * shader.blocks_per_thread;

  struct Level {
    uint32_t width, height, depth;
    uint32_t row_length, rows;
    uint64_t size, offset;
    const kit::graphics::LevelLayout* guest;
    bool from_base;
  };
  std::array<Level, kit::graphics::kMaxMipSlots> levels{};
  uint64_t total = 0;
  for (uint32_t n = computed_first; n <= computed_last && n < levels.size(); ++n) {
    Level& level = levels[n];
    level.from_base = n == 0 && first == 0;
    level.guest = level.from_base ? &layout.base : &layout.mips[n];
    if (has_packed && n == packed) {
      level.width = level.guest->x_extent_blocks * guest.block_width;
      level.height = level.guest->y_extent_blocks * guest.block_height;
      level.depth = std::max(1u, level.guest->z_extent);
    } else {
      level.width = std::max(1u, key.width() >> n);
      level.height = std::max(1u, key.height() >> n);
      level.depth = volume ? std::max(1u, key.depth_or_array_size() >> n) : 1;
    }
    if (!volume) level.depth = 1;
    level.row_length = CeilDiv(CeilDiv(level.width, host_block_w), row_multiple) * row_multiple;
    level.rows = CeilDiv(level.height, host_block_h);
    level.size = uint64_t(host_bpb) * level.row_length * level.depth * level.rows;
    level.offset = total;
    total += level.size * layers;
  }
  if (total == 0) return true;
  if (!EnsureStaging(total)) return false;

  std::shared_ptr<gfx::BufferView> base_view, mip_view;
  if (first == 0) {
    base_view = GuestRangeView(shader.source_element_bytes, key.base_page() * 4096u, layout.base.level_data_extent_bytes);
    if (!base_view) return false;
  }
  if (last > 0) {
    mip_view = GuestRangeView(shader.source_element_bytes, key.mip_page() * 4096u, layout.mips_total_extent_bytes);
    if (!mip_view) return false;
  }
  std::shared_ptr<gfx::BufferView> staging_view =
      staging_->CreateView({gfx::BufferViewType::kUnorderedAccess, 0, staging_size_});
  if (!staging_view) return false;

  guest_memory_.MakeReadable(context_);
  context_.SetPipelineState(pipeline.pipeline.get());
  pipeline.dest->Set(staging_view.get());
  for (uint32_t n = computed_first; n <= computed_last && n < levels.size(); ++n) {
    const Level& level = levels[n];
    pipeline.source->Set(level.from_base ? base_view.get() : mip_view.get());
    uint32_t constants[10] = {};
    constants[0] = (key.tiled() ? 1u : 0u) | (volume ? 2u : 0u) | (key.endianness() << 2) | 0x90u;
    constants[1] = level.from_base ? 0 : layout.mip_offsets_bytes[n];
    constants[2] = key.tiled() ? level.guest->row_pitch_bytes / guest.bytes_per_block() : level.guest->row_pitch_bytes;
    constants[3] = level.guest->depth_stride_block_rows;
    constants[4] = CeilDiv(level.width, guest.block_width);
    constants[5] = CeilDiv(level.height, guest.block_height);
    constants[6] = level.depth;
    constants[7] = uint32_t(level.offset);
    constants[8] = level.row_length * host_bpb;
    constants[9] = level.height;
    for (uint32_t layer = 0; layer < layers; ++layer) {
      auto* mapped = static_cast<uint32_t*>(context_.MapBuffer(*constants_, gfx::MapType::kWrite, gfx::MapFlags::kDiscard));
      if (!mapped) return false;
      std::memcpy(mapped, constants, sizeof(constants));
      context_.UnmapBuffer(*constants_, gfx::MapType::kWrite);
      context_.CommitShaderResources(pipeline.binding.get(), gfx::TransitionMode::kTransition);
      const gfx::DispatchComputeAttribs groups{CeilDiv(constants[4], 4 * shader.blocks_per_thread),
                                               CeilDiv(constants[5], 32), level.depth};
      if (!context_.DispatchCompute(groups)) return false;
      ++dispatches_;
      constants[1] += level.guest->array_slice_stride_bytes;
      constants[7] += uint32_t(level.size);
    }
  }

  for (uint32_t f = first; f <= last && f < levels.size(); ++f) {
    const uint32_t source_level = has_packed && f >= packed ? packed : f;
    const Level& level = levels[source_level];
    uint64_t start = level.offset;
    if (has_packed && f >= packed) {
      const kit::graphics::PackedMipPlace place =
          kit::graphics::PackedMipOffset(key.width(), key.height(), key.depth_or_array_size(), key.format(), f);
      const uint32_t x = entry.host_block_compressed ? place.x_blocks : place.x_blocks * guest.block_width;
      const uint32_t y = entry.host_block_compressed ? place.y_blocks : place.y_blocks * guest.block_height;
      start += uint64_t(host_bpb) * (uint64_t(level.row_length) * (uint64_t(level.rows) * place.z + y) + x);
    }
    const uint32_t width = std::max(1u, key.width() >> f);
    const uint32_t height = std::max(1u, key.height() >> f);
    const uint32_t depth = volume ? std::max(1u, key.depth_or_array_size() >> f) : 1;
    const uint32_t row_stride = level.row_length * host_bpb;
    for (uint32_t layer = 0; layer < layers; ++layer) {
      for (uint32_t m = 0; m < depth; ++m) {
        const uint64_t offset = layer * level.size + start + uint64_t(m) * level.rows * row_stride;
        gfx::Box box;
        box.min_x = 0;
        box.max_x = width;
        box.min_y = 0;
        box.max_y = height;
        box.min_z = m;
        box.max_z = m + 1;
        context_.CopyBufferToTexture(*staging_, offset, row_stride, level.rows, *texture.texture(), f,
                                     volume ? 0 : layer, box, gfx::TransitionMode::kTransition);
      }
    }
  }
  ++statistics_.loads;
  statistics_.loaded_bytes += total;
  pipeline.source->Clear();
  return true;
}

}  // namespace brevane
