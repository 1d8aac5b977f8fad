// The console Direct3D routines the game calls, kept to what they do to the device object and
// to the command buffer. None registers itself: the renderer's observer stands at their
// addresses and calls them.
#include <algorithm>
#include <bit>
#include <cstring>

#include "veskara_pch.h"
#include "xlib/d3d/d3d.h"

namespace veskara::guest {
namespace {

using D = D3DDevice;

constexpr uint32_t kOpNop = 0x10;
constexpr uint32_t kOpDrawIndx = 0x22;
constexpr uint32_t kOpImLoad = 0x27;
constexpr uint32_t kOpSetConstant = 0x2D;
constexpr uint32_t kOpDrawIndx2 = 0x36;
constexpr uint32_t kOpEventWrite = 0x46;
constexpr uint32_t kSourceAutoIndex = 2 << 6;
constexpr uint32_t kIndex32Bit = 1 << 11;
constexpr uint32_t kVgtIndxOffset = 0x2102;
constexpr uint32_t kPaClVportXScale = 0x210F;
constexpr uint32_t kSqProgramCntl = 0x2180;
constexpr uint32_t kPaScWindowScissorTl = 0x2081;
constexpr uint32_t kPaScWindowScissorBr = 0x2082;
constexpr uint32_t kRbCopyControl = 0x2318;
constexpr uint32_t kRbDepthClear = 0x231D;
constexpr uint32_t kRbColorClear = 0x231E;
constexpr uint32_t kRbSampleCountAddr = 0x2325;
constexpr uint32_t kVertexFetch95 = 0xBE;  // fetch register of vertex fetch constant 95

uint32_t Physical(uint32_t address) { return address & 0x1FFFFFFF; }

// Appends packets at the device's command-buffer write position.
class PacketWriter {
 public:
  PacketWriter(uint8_t* base, uint32_t device)
      : base_(base), device_(device), pos_(kit::LoadU32(base, device + D::kCommandBufferWrite) + 4) {}
  ~PacketWriter() { kit::StoreU32(base_, device_ + D::kCommandBufferWrite, pos_ - 4); }

  void Put(uint32_t word) {
    kit::StoreU32(base_, pos_, word);
    pos_ += 4;
  }
  // Writes `count` consecutive registers from `first`.
  void Registers(uint32_t first, const uint32_t* values, uint32_t count) {
    Put(((count - 1) << 16) | first);
    for (uint32_t i = 0; i < count; ++i) Put(values[i]);
  }
  void Register(uint32_t reg, uint32_t value) { Registers(reg, &value, 1); }
  void Type3(uint32_t opcode, uint32_t payload_dwords) { Put(0xC0000000u | ((payload_dwords - 1) << 16) | (opcode << 8)); }
  uint32_t position() const { return pos_; }

 private:
  uint8_t* base_;
  uint32_t device_;
  uint32_t pos_;
};

// The device offset of a register the device keeps a copy of, or 0.
uint32_t CopyOffset(uint32_t reg) {
  for (const auto& copy : D::kRegisterCopies) {
    if (reg >= copy[1] && reg < copy[1] + copy[2]) return copy[0] + 4 * (reg - copy[1]);
  }
  return 0;
}

void SetCopy(uint8_t* base, uint32_t device, uint32_t reg, uint32_t value) {
  if (const uint32_t offset = CopyOffset(reg)) kit::StoreU32(base, device + offset, value);
}

// Sets the register in the device's copy and writes it into the command buffer.
void WriteRegister(uint8_t* base, uint32_t device, PacketWriter& out, uint32_t reg, uint32_t value) {
  SetCopy(base, device, reg, value);
  out.Register(reg, value);
}

uint64_t GroupMask(uint32_t first, uint32_t count) { return D::PixelGroupMask(first, count); }

void OrIntoMask(uint8_t* base, uint32_t address, uint64_t bits) {
  kit::StoreU64(base, address, kit::LoadU64(base, address) | bits);
}

// Uploads the float-constant groups the mask marks dirty and clears the mask.
void FlushConstants(uint8_t* base, uint32_t device, PacketWriter& out, uint32_t mask_offset, uint32_t constants,
                    uint32_t register_offset) {
  const uint64_t dirty = kit::LoadU64(base, device + mask_offset);
  for (uint32_t g = 0; g < 64; ++g) {
    if (!((dirty >> (63 - g)) & 1)) continue;
    out.Type3(kOpSetConstant, 17);
    out.Put(register_offset + 16 * g);  // type 0: float constants
    for (uint32_t i = 0; i < 16; ++i) out.Put(kit::LoadU32(base, device + constants + 64 * g + 4 * i));
  }
  kit::StoreU64(base, device + mask_offset, 0);
}

// What every draw writes before its draw packet: changed constants, the register copies and
// the current shaders.
void FlushDrawState(uint8_t* base, uint32_t device, PacketWriter& out) {
  FlushConstants(base, device, out, D::kVertexConstantDirty, D::kVertexConstants, 0);
  FlushConstants(base, device, out, D::kPixelConstantDirty, D::kPixelConstants, 0x400);
  const uint64_t fetch_dirty = kit::LoadU64(base, device + D::kFetchDirty);
  for (uint32_t s = 0; s < 32; ++s) {
    if (!((fetch_dirty >> (31 - s)) & 1)) continue;
    out.Type3(kOpSetConstant, 7);
    out.Put((1u << 16) | (6 * s));
    for (uint32_t i = 0; i < 6; ++i) out.Put(kit::LoadU32(base, device + D::kFetchConstants + 24 * s + 4 * i));
  }
  kit::StoreU64(base, device + D::kFetchDirty, 0);
  for (const auto& copy : D::kRegisterCopies) {
    uint32_t values[64];
    for (uint32_t i = 0; i < copy[2]; ++i) values[i] = kit::LoadU32(base, device + copy[0] + 4 * i);
    out.Registers(copy[1], values, copy[2]);
  }
  const uint32_t shaders[2] = {kit::LoadU32(base, device + D::kVertexShader), kit::LoadU32(base, device + D::kPixelShader)};
  for (uint32_t type = 0; type < 2; ++type) {
    if (shaders[type] == 0) continue;
    out.Type3(kOpImLoad, 2);
    out.Put((Physical(kit::LoadU32(base, shaders[type] + D3DShader::kMicrocode)) & ~3u) | type);
    out.Put(kit::LoadU32(base, shaders[type] + D3DShader::kDwordCount) & 0xFFFF);
  }
}

void DrawAutoIndexed(uint8_t* base, uint32_t device, PacketWriter& out, uint32_t prim, uint32_t count) {
  FlushDrawState(base, device, out);
  out.Type3(kOpDrawIndx2, 1);
  out.Put((prim & 0x3F) | kSourceAutoIndex | (count << 16));
}

void CopyConstants(uint8_t* base, uint32_t device, uint32_t constants, uint32_t mask, uint32_t first, uint32_t data,
                   uint32_t count) {
  if (first >= 256) return;
  count = std::min(count, 256 - first);
  for (uint32_t i = 0; i < 4 * count; ++i) {
    kit::StoreU32(base, device + constants + 16 * first + 4 * i, kit::LoadU32(base, data + 4 * i));
  }
  OrIntoMask(base, device + mask, GroupMask(first, count));
}

// Buffer locks hand out the buffer's memory at the offset.
void LockBuffer(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t buffer = ctx.r3.u32, offset = ctx.r4.u32, data_out = ctx.r6.u32;
  if (buffer != 0 && data_out != 0) {
    kit::StoreU32(base, data_out, kit::LoadU32(base, buffer + D3DBuffer::kBaseAddress) + offset);
  }
  ctx.r3.u64 = 0;
}

}  // namespace

void D3DDevice::SetRenderTarget(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t device = ctx.r3.u32, index = ctx.r4.u32 & 3, surface = ctx.r5.u32;
  kit::StoreU32(base, device + kRenderTargets + 4 * index, surface);
  if (surface == 0) return;
  if (index == 0) SetCopy(base, device, 0x2000, kit::LoadU32(base, surface + D3DSurface::kSurfaceInfo));
  SetCopy(base, device, index == 0 ? 0x2001 : 0x2002 + index, kit::LoadU32(base, surface + D3DSurface::kColorDepthInfo));
}

void D3DDevice::SetDepthStencilSurface(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t device = ctx.r3.u32, surface = ctx.r4.u32;
  kit::StoreU32(base, device + kDepthStencil, surface);
  SetCopy(base, device, 0x2002, surface ? kit::LoadU32(base, surface + D3DSurface::kColorDepthInfo) : 0);
}

void D3DDevice::SetVertexShader(kit::PPCContext& ctx, uint8_t* base) {
  kit::StoreU32(base, ctx.r3.u32 + kVertexShader, ctx.r4.u32);
}

void D3DDevice::SetPixelShader(kit::PPCContext& ctx, uint8_t* base) {
  kit::StoreU32(base, ctx.r3.u32 + kPixelShader, ctx.r4.u32);
}

void D3DDevice::SetIndices(kit::PPCContext& ctx, uint8_t* base) {
  kit::StoreU32(base, ctx.r3.u32 + kIndexBuffer, ctx.r4.u32);
}

void D3DDevice::SetTexture(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t device = ctx.r3.u32, sampler = ctx.r4.u32 & 31, texture = ctx.r5.u32;
  for (uint32_t i = 0; i < 6; ++i) {
    const uint32_t word = texture ? kit::LoadU32(base, texture + D3DTexture::kFetchConstant + 4 * i) : 0;
    kit::StoreU32(base, device + kFetchConstants + kFetchConstantSize * sampler + 4 * i, word);
  }
  OrIntoMask(base, device + kFetchDirty, FetchDirtyBit(sampler));
}

void D3DDevice::SetVertexShaderConstantF(kit::PPCContext& ctx, uint8_t* base) {
  CopyConstants(base, ctx.r3.u32, kVertexConstants, kVertexConstantDirty, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32);
}

void D3DDevice::SetPixelShaderConstantF(kit::PPCContext& ctx, uint8_t* base) {
  CopyConstants(base, ctx.r3.u32, kPixelConstants, kPixelConstantDirty, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32);
}

void D3DDevice::ClearF(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t device = ctx.r3.u32, color = ctx.r6.u32, stencil = ctx.r7.u32 & 0xFF;
  const double depth = std::clamp(ctx.f1.f64, 0.0, 1.0);
  PacketWriter out(base, device);
  WriteRegister(base, device, out, kRbDepthClear, (static_cast<uint32_t>(depth * 0xFFFFFF) << 8) | stencil);
  uint32_t packed = 0;
  if (color != 0) {
    for (uint32_t c = 0; c < 4; ++c) {
      const float v = std::clamp(kit::LoadF32(base, color + 4 * c), 0.0f, 1.0f);
      packed |= static_cast<uint32_t>(v * 255.0f + 0.5f) << (8 * (3 - c));
    }
  }
  WriteRegister(base, device, out, kRbColorClear, packed);
  out.Type3(kOpEventWrite, 1);
  out.Put(0);
}

void D3DDevice::Clear(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t device = ctx.r3.u32, count = ctx.r4.u32, rects = ctx.r5.u32, flags = ctx.r6.u32, color = ctx.r7.u32;
  const uint32_t stencil = ctx.r8.u32;
  const double depth = ctx.f1.f64;
  if (count == 0 || rects == 0) {
    kit::Call(ctx, base, ClearF_address, device, flags, 0u, color, depth, stencil);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) kit::Call(ctx, base, ClearF_address, device, flags, rects + 16 * i, color, depth, stencil);
}

void D3DDevice::DrawVertices(kit::PPCContext& ctx, uint8_t* base) {
  PacketWriter out(base, ctx.r3.u32);
  DrawAutoIndexed(base, ctx.r3.u32, out, ctx.r4.u32, ctx.r6.u32);
}

void D3DDevice::DrawIndexedVertices(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t device = ctx.r3.u32, prim = ctx.r4.u32, base_vertex = ctx.r5.u32, start = ctx.r6.u32;
  const uint32_t count = ctx.r7.u32;
  const uint32_t buffer = kit::LoadU32(base, device + kIndexBuffer);
  const bool wide = buffer != 0 && kit::LoadU32(base, buffer + D3DBuffer::kIndex32) != 0;
  const uint32_t index_size = wide ? 4 : 2;
  const uint32_t data = buffer ? kit::LoadU32(base, buffer + D3DBuffer::kBaseAddress) : 0;
  PacketWriter out(base, device);
  WriteRegister(base, device, out, kVgtIndxOffset, base_vertex);
  FlushDrawState(base, device, out);
  out.Type3(kOpDrawIndx, 4);
  out.Put(0);  // visibility query
  out.Put((prim & 0x3F) | (wide ? kIndex32Bit : 0) | (count << 16));
  out.Put(Physical(data + start * index_size));
  out.Put(count * index_size);
}

void D3DDevice::DrawVerticesUP(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t device = ctx.r3.u32, prim = ctx.r4.u32, count = ctx.r5.u32, data = ctx.r6.u32, stride = ctx.r7.u32;
  const uint32_t words = (count * stride + 3) / 4;
  PacketWriter out(base, device);
  // The vertices travel inside the command buffer, in a packet the GPU skips.
  out.Type3(kOpNop, words == 0 ? 1 : words);
  const uint32_t vertices = out.position();
  for (uint32_t i = 0; i < std::max(words, 1u); ++i) out.Put(i < words ? kit::LoadU32(base, data + 4 * i) : 0);
  out.Type3(kOpSetConstant, 3);
  out.Put((1u << 16) | kVertexFetch95);
  out.Put(Physical(vertices) | 3);
  out.Put((4 * words) & 0x3FFFFFC);
  DrawAutoIndexed(base, device, out, prim, count);
}

void D3DDevice::Resolve(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t device = ctx.r3.u32, flags = ctx.r4.u32, texture = ctx.r6.u32;
  PacketWriter out(base, device);
  const uint32_t destination = texture ? (kit::LoadU32(base, texture + D3DTexture::kFetchConstant + 4) & ~0xFFFu) : 0;
  const uint32_t copy[4] = {flags & 0x7, destination, 0, 0x1 | ((flags & 0x300) >> 4)};
  for (uint32_t i = 0; i < 4; ++i) SetCopy(base, device, kRbCopyControl + i, copy[i]);
  out.Registers(kRbCopyControl, copy, 4);
  out.Type3(kOpEventWrite, 1);
  out.Put(0);
}

void D3DDevice::BeginTiling(kit::PPCContext& ctx, uint8_t* base) {
  PacketWriter out(base, ctx.r3.u32);
  WriteRegister(base, ctx.r3.u32, out, kPaScWindowScissorBr, 0x20002000);
}

void D3DDevice::EndTiling(kit::PPCContext& ctx, uint8_t* base) {
  PacketWriter out(base, ctx.r3.u32);
  WriteRegister(base, ctx.r3.u32, out, kPaScWindowScissorBr, 0);
}

void D3DDevice::KickSegment(kit::PPCContext&, uint8_t*) {}

void D3DDevice::Present(kit::PPCContext& ctx, uint8_t* base) {
  PacketWriter out(base, ctx.r3.u32);
  out.Type3(kOpEventWrite, 1);
  out.Put(1);  // the frame's swap event
}

void QueryIssue(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t query = ctx.r3.u32;
  const uint32_t device = kit::LoadU32(base, query + D3DQuery::kDevice);
  if (device == 0) return;
  PacketWriter out(base, device);
  out.Register(kRbSampleCountAddr, Physical(kit::LoadU32(base, query + D3DQuery::kSampleCountAddress)));
}

void D3DDevice::BeginVertices(kit::PPCContext& ctx, uint8_t* base) {
  // The vertices go into the command buffer, inside a packet the GPU skips; the caller writes
  // them at the address returned.
  const uint32_t device = ctx.r3.u32, count = ctx.r5.u32, stride = ctx.r6.u32;
  const uint32_t words = std::max(1u, std::min((count * stride + 3) / 4, 0x3FFFu));
  PacketWriter out(base, device);
  out.Type3(kOpNop, words);
  const uint32_t vertices = out.position();
  for (uint32_t i = 0; i < words; ++i) out.Put(0);
  ctx.r3.u64 = vertices;
}

void D3DDevice::BeginZPass(kit::PPCContext& ctx, uint8_t* base) {
  PacketWriter out(base, ctx.r3.u32);
  out.Type3(kOpEventWrite, 1);
  out.Put(2);
}

void D3DDevice::EndZPass(kit::PPCContext& ctx, uint8_t* base) {
  PacketWriter out(base, ctx.r3.u32);
  out.Type3(kOpEventWrite, 1);
  out.Put(3);
}

void D3DDevice::SetPredication(kit::PPCContext& ctx, uint8_t* base) {
  kit::StoreU32(base, ctx.r3.u32 + kPredication, ctx.r4.u32);
}

void D3DDevice::SetViewport(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t device = ctx.r3.u32, viewport = ctx.r4.u32;
  if (viewport == 0) return;
  const float x = static_cast<float>(kit::LoadU32(base, viewport + D3DViewport::kX));
  const float y = static_cast<float>(kit::LoadU32(base, viewport + D3DViewport::kY));
  const float w = static_cast<float>(kit::LoadU32(base, viewport + D3DViewport::kWidth));
  const float h = static_cast<float>(kit::LoadU32(base, viewport + D3DViewport::kHeight));
  const float min_z = kit::LoadF32(base, viewport + D3DViewport::kMinZ);
  const float max_z = kit::LoadF32(base, viewport + D3DViewport::kMaxZ);
  const float values[6] = {w / 2, x + w / 2, -h / 2, y + h / 2, max_z - min_z, min_z};
  for (uint32_t i = 0; i < 6; ++i) SetCopy(base, device, kPaClVportXScale + i, std::bit_cast<uint32_t>(values[i]));
}

void D3DDevice::SetScissorRect(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t device = ctx.r3.u32, rect = ctx.r4.u32;
  if (rect == 0) return;
  auto corner = [&](uint32_t at) {
    return (kit::LoadU32(base, rect + at) & 0x7FFF) | ((kit::LoadU32(base, rect + at + 4) & 0x7FFF) << 16);
  };
  const uint32_t scissor[2] = {corner(0), corner(8)};
  PacketWriter out(base, device);
  out.Registers(kPaScWindowScissorTl, scissor, 2);
}

void D3DDevice::SetVertexDeclaration(kit::PPCContext& ctx, uint8_t* base) {
  kit::StoreU32(base, ctx.r3.u32 + kVertexDeclaration, ctx.r4.u32);
}

void D3DDevice::SetStreamSource(kit::PPCContext& ctx, uint8_t* base) {
  // Stream s reads through vertex fetch constant s: two words of fetch slot s / 3.
  const uint32_t device = ctx.r3.u32, stream = ctx.r4.u32 % 96, buffer = ctx.r5.u32, offset = ctx.r6.u32;
  const uint32_t data = buffer ? kit::LoadU32(base, buffer + D3DBuffer::kBaseAddress) + offset : 0;
  const uint32_t bytes = buffer ? kit::LoadU32(base, buffer + D3DBuffer::kByteSize) : 0;
  const uint32_t size = bytes - std::min(offset, bytes);
  kit::StoreU32(base, device + kFetchConstants + 8 * stream, (Physical(data) & ~3u) | 3);
  kit::StoreU32(base, device + kFetchConstants + 8 * stream + 4, size & 0x3FFFFFC);
  OrIntoMask(base, device + kFetchDirty, FetchDirtyBit(stream / 3));
}

void D3DDevice::NewSegment(kit::PPCContext&, uint8_t*) {}

void D3DDevice::SetShaderGPRAllocation(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t device = ctx.r3.u32;
  PacketWriter out(base, device);
  WriteRegister(base, device, out, kSqProgramCntl, (ctx.r5.u32 & 0x7F) | ((ctx.r6.u32 & 0x7F) << 8));
}

void D3DDevice::Swap(kit::PPCContext& ctx, uint8_t* base) {
  PacketWriter out(base, ctx.r3.u32);
  out.Type3(kOpEventWrite, 1);
  out.Put(1);
}

void VertexBufferLock(kit::PPCContext& ctx, uint8_t* base) { LockBuffer(ctx, base); }

void VertexBufferUnlock(kit::PPCContext&, uint8_t*) {}

void IndexBufferLock(kit::PPCContext& ctx, uint8_t* base) { LockBuffer(ctx, base); }

void IndexBufferUnlock(kit::PPCContext&, uint8_t*) {}

void TextureUnlock(kit::PPCContext&, uint8_t*) {}

void FlushCpuRange(kit::PPCContext&, uint8_t*) {}

void QueryGetData(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t query = ctx.r3.u32, data_out = ctx.r4.u32;
  const uint32_t samples = kit::LoadU32(base, query + D3DQuery::kSampleCountAddress);
  if (data_out != 0 && samples != 0) kit::StoreU32(base, data_out, kit::LoadU32(base, samples));
  ctx.r3.u64 = 0;
}

}  // namespace veskara::guest
