#pragma once
// The console Direct3D library compiled into the game's image: the device fields the game's
// code writes inline, and the library routines it calls. The renderer's observer stands in
// for these routines' table entries (it calls the routines here, which are therefore never
// registered themselves); the game's code calls them by guest address.
//
// The routines keep the device object in the console's layout and write command-buffer packets
// as the console does: state calls change the device's copies and dirty masks, and draws flush
// the changed state into the command buffer before their draw packet.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct D3DDevice {
  static constexpr uint32_t kVertexConstantDirty = 0x0;  // u64: bit 63 - register / 4
  static constexpr uint32_t kPixelConstantDirty = 0x8;  // u64: bit 63 - register / 4
  static constexpr uint32_t kFetchDirty = 0x18;         // u64: bit 31 - sampler
  static constexpr uint32_t kCommandBufferWrite = 0x30;  // u32: the last dword written
  static constexpr uint32_t kFetchConstants = 0x400;    // 24 bytes per sampler
  static constexpr uint32_t kFetchConstantSize = 24;
  static constexpr uint32_t kVertexConstants = 0x700;   // 16 bytes per register
  static constexpr uint32_t kPixelConstants = 0x1700;   // 16 bytes per register
  static constexpr uint32_t kConstantSize = 16;
  static constexpr uint32_t kBoolLoopConstants = 0x2700;  // 8 bool words, 32 loop words
  // The device's copies of GPU registers: {device offset, first register, count}.
  static constexpr uint32_t kRegisterCopies[7][3] = {{0x2800, 0x2000, 16}, {0x284C, 0x2100, 21}, {0x28A0, 0x2180, 5},
                                                     {0x28B4, 0x2200, 12}, {0x28E4, 0x2280, 21}, {0x2938, 0x2300, 38},
                                                     {0x29D0, 0x2380, 8}};
  static constexpr uint32_t kVertexShader = 0x2DA4;   // u32: the shader object
  static constexpr uint32_t kPixelShader = 0x300C;
  static constexpr uint32_t kVertexDeclaration = 0x3010;  // u32: the vertex declaration
  static constexpr uint32_t kIndexBuffer = 0x3020;    // u32: the index buffer object
  static constexpr uint32_t kRenderTargets = 0x310C;  // u32 per target
  static constexpr uint32_t kDepthStencil = 0x3110;   // u32: the depth-stencil surface
  static constexpr uint32_t kPredication = 0x311C;    // u32: the predication mask
  static constexpr uint32_t kSize = 0x3200;
  // Fields of a texture fetch constant.
  static constexpr uint32_t kFetchClampWord = 0;  // x clamp bits 10-12, y clamp bits 13-15
  static constexpr uint32_t kFetchClampXMask = 0x7u << 10;
  static constexpr uint32_t kFetchClampYMask = 0x7u << 13;
  static constexpr uint32_t kFetchFilterWord = 12;  // word 3: mip filter bits 23-24
  static constexpr uint32_t kFetchMipFilterShift = 23;
  static constexpr uint32_t kFetchMipFilterMask = 0x3u << 23;

  KIT_GUEST_METHOD(DrawIndexedVertices, 0x824AC3C0);  // (device, prim, base vertex, start index, index count)
  KIT_GUEST_METHOD(DrawVertices, 0x824ABFD8);         // (device, prim, start vertex, vertex count)
  KIT_GUEST_METHOD(DrawVerticesUP, 0x824ABF78);       // (device, prim, vertex count, data, stride)
  KIT_GUEST_METHOD(SetRenderTarget, 0x822B4F60);      // (device, index, surface)
  KIT_GUEST_METHOD(SetDepthStencilSurface, 0x822B52C8);  // (device, surface)
  KIT_GUEST_METHOD(Clear, 0x822C6AA0);   // (device, count, rects, flags, color, f1 depth, stencil)
  KIT_GUEST_METHOD(ClearF, 0x822C6978);  // (device, flags, rect, color, f1 depth, stencil)
  // (device, flags, source rect, destination texture, destination point, level, slice, clear colour, f1 depth)
  KIT_GUEST_METHOD(Resolve, 0x822C2048);
  KIT_GUEST_METHOD(BeginTiling, 0x822BCC58);  // (device, flags, count, rects, clear colour, f1 depth, stencil)
  KIT_GUEST_METHOD(EndTiling, 0x822BD1E0);    // (device, resolve flags, resolve rects, destination texture, ...)
  KIT_GUEST_METHOD(SetVertexShader, 0x822B7E18);  // (device, shader)
  KIT_GUEST_METHOD(SetPixelShader, 0x822B7B60);   // (device, shader)
  KIT_GUEST_METHOD(SetIndices, 0x822B47C0);       // (device, index buffer)
  KIT_GUEST_METHOD(SetTexture, 0x822AC668);                // (device, sampler, texture, fetch-dirty bit)
  KIT_GUEST_METHOD(SetVertexShaderConstantF, 0x822B7848);  // (device, first, data, count)
  KIT_GUEST_METHOD(SetPixelShaderConstantF, 0x822B7950);   // (device, first, data, count, group mask)
  KIT_GUEST_METHOD(KickSegment, 0x822AEC50);               // (device)
  KIT_GUEST_METHOD(Present, 0x822B5D58);                   // (device, params)
  KIT_GUEST_METHOD(BeginVertices, 0x824ABAD8);        // (device, prim, vertex count, stride) -> vertex space
  KIT_GUEST_METHOD(BeginZPass, 0x822BD698);           // (device, flags)
  KIT_GUEST_METHOD(EndZPass, 0x822BD9E0);             // (device)
  KIT_GUEST_METHOD(SetPredication, 0x822BCAE8);       // (device, mask)
  KIT_GUEST_METHOD(SetViewport, 0x822B4E28);          // (device, viewport)
  KIT_GUEST_METHOD(SetScissorRect, 0x822B4550);       // (device, rect)
  KIT_GUEST_METHOD(SetVertexDeclaration, 0x822B7FE8); // (device, declaration)
  KIT_GUEST_METHOD(SetStreamSource, 0x822B46A0);      // (device, stream, buffer, offset, stride)
  KIT_GUEST_METHOD(NewSegment, 0x822AE950);           // (device, dwords)
  KIT_GUEST_METHOD(SetShaderGPRAllocation, 0x822B8120);  // (device, flags, vertex GPRs, pixel GPRs)
  KIT_GUEST_METHOD(Swap, 0x822B58B0);                 // (device, front buffer, params)
  KIT_GUEST_METHOD(SetMagFilter, 0x822B3CF8);              // (device, sampler, filter)
  KIT_GUEST_METHOD(SetMinFilter, 0x822B3B70);              // (device, sampler, filter)

  // The fetch-dirty bit of a sampler.
  static constexpr uint64_t FetchDirtyBit(uint32_t sampler) { return uint64_t{1} << (31 - sampler); }
  // The dirty mask of the pixel-constant groups a run of `count` registers from `first`
  // touches (group g at bit 63 - g); runs from register 256 on carry none.
  static uint64_t PixelGroupMask(uint32_t first, uint32_t count);
};

// An occlusion query: QueryIssue points the GPU's sample count at it.
struct D3DQuery {
  static constexpr uint32_t kDevice = 0x0C;              // u32: the device it was created on
  static constexpr uint32_t kSampleCountAddress = 0x10;  // u32: where the sample count goes
  static constexpr uint32_t kSize = 0x20;
};
KIT_GUEST_FUNCTION(QueryIssue, 0x822BA590);  // (query, flags)

// Buffer and texture routines without a device parameter.
KIT_GUEST_FUNCTION(VertexBufferLock, 0x822ACEE0);    // (buffer, offset, size, data out, flags)
KIT_GUEST_FUNCTION(VertexBufferUnlock, 0x822ACF30);  // (buffer)
KIT_GUEST_FUNCTION(IndexBufferLock, 0x822ACF40);     // (buffer, offset, size, data out, flags)
KIT_GUEST_FUNCTION(IndexBufferUnlock, 0x822ACF88);   // (buffer)
KIT_GUEST_FUNCTION(TextureUnlock, 0x822AA700);       // (texture)
KIT_GUEST_FUNCTION(FlushCpuRange, 0x822AF398);       // (start, end)
KIT_GUEST_FUNCTION(QueryGetData, 0x822BA818);        // (query, data out, size, flags) -> 0 when ready

// A viewport as SetViewport reads it.
struct D3DViewport {
  static constexpr uint32_t kX = 0x0;  // u32
  static constexpr uint32_t kY = 0x4;
  static constexpr uint32_t kWidth = 0x8;
  static constexpr uint32_t kHeight = 0xC;
  static constexpr uint32_t kMinZ = 0x10;  // f32
  static constexpr uint32_t kMaxZ = 0x14;
};

// A render-target or depth-stencil surface.
struct D3DSurface {
  static constexpr uint32_t kSurfaceInfo = 0x18;     // RB_SURFACE_INFO
  static constexpr uint32_t kColorDepthInfo = 0x1C;  // RB_COLOR_INFO or RB_DEPTH_INFO
  static constexpr uint32_t kSizeWord = 0x24;        // width - 1 at bit 18 (14 bits), height - 1 at bit 3 (15 bits)
  static constexpr uint32_t kWidthShift = 18;
  static constexpr uint32_t kHeightShift = 3;
  static constexpr uint32_t kSize = 0x30;
};

// A texture: its six fetch-constant words.
struct D3DTexture {
  static constexpr uint32_t kFetchConstant = 0x1C;
  static constexpr uint32_t kSize = 0x40;
};

// A vertex or pixel shader: where its microcode lies.
struct D3DShader {
  static constexpr uint32_t kMicrocode = 0x10;   // u32: guest address of the microcode
  static constexpr uint32_t kDwordCount = 0x14;  // u32
  static constexpr uint32_t kSize = 0x20;
};

// A vertex or index buffer.
struct D3DBuffer {
  static constexpr uint32_t kBaseAddress = 0x18;  // u32: guest address of the data
  static constexpr uint32_t kByteSize = 0x1C;
  static constexpr uint32_t kIndex32 = 0x20;      // u32: 1 for 32-bit indices
  static constexpr uint32_t kSize = 0x24;
};

}  // namespace veskara::guest
