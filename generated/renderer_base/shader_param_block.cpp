#include "renderer_base/shader_param_block.h"

#include "engine_objects/ref_counting.h"
#include "render_passes/texture_holder.h"
#include "render_states/render_state_cache.h"
#include "render_states/view_projection.h"
#include "scene_effects/projection_record.h"
#include "veskara_pch.h"
#include "xlib/d3d/d3d.h"

namespace veskara::guest {

namespace {

using B = ShaderParamBlock;
using D = D3DDevice;

// The console device behind the game's one device wrapper, read afresh at every use.
uint32_t CurrentDevice(const uint8_t* base) {
  return kit::LoadU32(base, RenderStateCache::kInstancePointer.Get(base) + RenderStateCache::kDevice);
}

void OrIntoMask(uint8_t* base, uint32_t mask_address, uint64_t bits) {
  kit::StoreU64(base, mask_address, kit::LoadU64(base, mask_address) | bits);
}

// The library's inline form of a one-register constant: the value into the device's shadow,
// its group marked dirty.
void StorePixelConstant(uint8_t* base, uint32_t device, uint32_t reg, uint64_t xy, uint64_t zw) {
  const uint32_t at = device + D::kPixelConstants + reg * D::kConstantSize;
  kit::StoreU64(base, at, xy);
  kit::StoreU64(base, at + 8, zw);
  OrIntoMask(base, device + D::kPixelConstantDirty, D::PixelGroupMask(reg, 1));
}

void UploadPixelConstants(kit::PPCContext& ctx, uint8_t* base, uint32_t device, uint32_t first, uint32_t data,
                          uint32_t count) {
  kit::Call(ctx, base, D::SetPixelShaderConstantF_address, device, first, data, count,
            D::PixelGroupMask(first, count));
}

// Point filtering with no mip levels beyond the base map on a sampler.
void PointFilterBaseMap(kit::PPCContext& ctx, uint8_t* base, uint32_t sampler) {
  kit::Call(ctx, base, D::SetMagFilter_address, CurrentDevice(base), sampler, 0u);
  kit::Call(ctx, base, D::SetMinFilter_address, CurrentDevice(base), sampler, 0u);
  const uint32_t device = CurrentDevice(base);
  const uint32_t word = device + D::kFetchConstants + sampler * D::kFetchConstantSize + D::kFetchFilterWord;
  kit::StoreU32(base, word,
                (kit::LoadU32(base, word) & ~D::kFetchMipFilterMask) | (B::kMipFilterBaseMap << D::kFetchMipFilterShift));
  OrIntoMask(base, device + D::kFetchDirty, D::FetchDirtyBit(sampler));
}

void BindScreenTexture(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t sampler = B::kScreenSampler;
  kit::Call(ctx, base, D::SetTexture_address, CurrentDevice(base), sampler, B::kScreenTexture.Get(base),
            D::FetchDirtyBit(sampler));
  PointFilterBaseMap(ctx, base, sampler);
  const uint32_t device = CurrentDevice(base);
  const uint32_t clamp = device + D::kFetchConstants + sampler * D::kFetchConstantSize + D::kFetchClampWord;
  for (const uint32_t field : {D::kFetchClampXMask, D::kFetchClampYMask}) {
    kit::StoreU32(base, clamp, kit::LoadU32(base, clamp) & ~field);
    OrIntoMask(base, device + D::kFetchDirty, D::FetchDirtyBit(sampler));
  }
}

}  // namespace

KIT_GUEST_DEFINE(RenderDevice::SetPixelConstant) {
  const uint32_t device = kit::LoadU32(base, ctx.r3.u32 + RenderStateCache::kDevice);
  StorePixelConstant(base, device, ctx.r4.u32, ctx.r5.u64, ctx.r6.u64);
}

KIT_GUEST_DEFINE(RenderDevice::SetPixelConstants) {
  const auto [wrapper, first, data, count] = kit::Args<uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  UploadPixelConstants(ctx, base, kit::LoadU32(base, wrapper + RenderStateCache::kDevice), first, data, count);
}

KIT_GUEST_DEFINE_CONSTRUCTOR(ShaderParamBlock) {
  const uint32_t block = ctx.r3.u32;
  for (uint32_t i = 0; i < B::kTextureCapacity; ++i)
    kit::StoreU32(base, block + B::kTextures + i * B::kTextureEntrySize + B::kTextureHolder, 0);
  for (uint32_t i = 0; i < B::kObjectCapacity; ++i)
    kit::StoreU32(base, block + B::kObjects + i * B::kObjectEntrySize + B::kObjectReference, 0);
  kit::Call(ctx, base, ProjectionRecord::Construct_address, block + B::kProjection);
  for (const uint32_t word : {B::kSingleCount, B::kQuadCount, B::kOwnerWord100, B::kTextureCount, B::kObjectCount,
                              B::kOwnerWord0, B::kOwnerWord8})
    kit::StoreU32(base, block + word, 0);
  for (const uint32_t flag : {B::kOwnerFlag4, B::kOwnerFlag780, B::kOwnerFlag816}) kit::StoreU8(base, block + flag, 0);
  kit::StoreU32(base, block + B::kOwnerWord776, B::kOwnerWord776Initial);
  ctx.r3.u64 = block;
}

KIT_GUEST_DEFINE_DESTRUCTOR(ShaderParamBlock) {
  const uint32_t block = ctx.r3.u32;
  for (uint32_t i = 0; i < kit::LoadU32(base, block + B::kTextureCount); ++i)
    ReleaseSlot(ctx, base, block + B::kTextures + i * B::kTextureEntrySize + B::kTextureHolder);
  for (uint32_t i = 0; i < kit::LoadU32(base, block + B::kObjectCount); ++i)
    ReleaseSlot(ctx, base, block + B::kObjects + i * B::kObjectEntrySize + B::kObjectReference);
  kit::Call(ctx, base, PlainInterface::Destruct_address, block + B::kProjection);
  for (uint32_t i = B::kObjectCapacity; i-- > 0;)
    ReleaseSlot(ctx, base, block + B::kObjects + i * B::kObjectEntrySize + B::kObjectReference);
  for (uint32_t i = B::kTextureCapacity; i-- > 0;)
    ReleaseSlot(ctx, base, block + B::kTextures + i * B::kTextureEntrySize + B::kTextureHolder);
}

KIT_GUEST_DEFINE(ShaderParamBlock::Apply) {
  const uint32_t block = ctx.r3.u32;
  for (uint32_t i = 0; i < kit::LoadU32(base, block + B::kSingleCount); ++i) {
    const uint32_t entry = block + B::kSingles + i * B::kConstantEntrySize;
    const uint32_t data = block + B::kData + kit::LoadU16(base, entry + B::kEntryDataSlot) * B::kDataSlotSize;
    StorePixelConstant(base, CurrentDevice(base), kit::LoadU16(base, entry + B::kEntryRegister),
                       kit::LoadU64(base, data), kit::LoadU64(base, data + 8));
  }
  for (uint32_t i = 0; i < kit::LoadU32(base, block + B::kQuadCount); ++i) {
    const uint32_t entry = block + B::kQuads + i * B::kConstantEntrySize;
    const uint32_t data = block + B::kData + kit::LoadU16(base, entry + B::kEntryDataSlot) * B::kDataSlotSize;
    UploadPixelConstants(ctx, base, CurrentDevice(base), kit::LoadU16(base, entry + B::kEntryRegister), data, 4);
  }
  for (uint32_t i = 0; i < kit::LoadU32(base, block + B::kTextureCount); ++i) {
    const uint32_t entry = block + B::kTextures + i * B::kTextureEntrySize;
    const uint32_t sampler = kit::LoadU32(base, entry + B::kTextureSampler);
    if (kit::LoadU32(base, entry + B::kTextureMode) == 0) {
      kit::Call(ctx, base, BindTextureHolder_address, kit::LoadU32(base, entry + B::kTextureHolder), sampler,
                kit::LoadU32(base, entry + B::kTextureArgument));
    } else if (sampler == B::kScreenSampler) {
      BindScreenTexture(ctx, base);
    }
  }
  for (uint32_t i = 0; i < kit::LoadU32(base, block + B::kObjectCount); ++i) {
    const uint32_t entry = block + B::kObjects + i * B::kObjectEntrySize;
    kit::CallVirtual(ctx, base, kit::LoadU32(base, entry + B::kObjectReference), B::kSlotBindToSampler,
                     kit::LoadU32(base, entry + B::kObjectSampler), 0u);
    PointFilterBaseMap(ctx, base, B::kObjectFixupSampler);
  }
  kit::Call(ctx, base, SetViewProjection_address, block + B::kProjection);
}

}  // namespace veskara::guest
