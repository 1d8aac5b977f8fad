#pragma once
// The console Direct3D calls the capture layer watches, one kind number each. Tracing, verify
// mode, the state tracker and the renderer's capture side all index this table by kind.

#include <cstdint>

namespace brevane {

enum CallKind : uint8_t {
  kDrawIndexedVertices = 0,
  kDrawVertices = 1,
  kDrawVerticesUP = 2,
  kBeginVertices = 3,
  kBeginIndexedVertices = 4,
  kEndVertices = 5,
  kSetRenderTarget = 6,
  kSetDepthStencilSurface = 7,
  kClear = 8,
  kClearF = 9,
  kResolve = 10,
  kBeginTiling = 11,
  kEndTiling = 12,
  kBeginZPass = 13,
  kEndZPass = 14,
  kSetPredication = 15,
  kSetViewport = 16,
  kSetScissorRect = 17,
  kSetVertexShader = 18,
  kSetPixelShader = 19,
  kSetVertexDeclaration = 20,
  kSetStreamSource = 21,
  kSetIndices = 22,
  kSetTexture = 23,
  kSetVertexShaderConstantF = 24,
  kSetPixelShaderConstantF = 25,
  kVertexBufferLock = 26,
  kVertexBufferUnlock = 27,
  kIndexBufferLock = 28,
  kIndexBufferUnlock = 29,
  kTextureUnlock = 30,
  kFlushCpuRange = 31,
  kKickSegment = 32,
  kNewSegment = 33,
  kSetShaderGPRAllocation = 34,
  kQueryIssue = 35,
  kQueryGetData = 36,
  kSwap = 37,
  kPresent = 38,
};

inline constexpr uint32_t kCallKindCount = 39;

// Flags of a call kind.
inline constexpr uint32_t kCallDraw = 1;          // the call draws
inline constexpr uint32_t kCallFrameEnd = 2;      // the call ends the frame
inline constexpr uint32_t kCallQuery = 4;         // captured although it has no device parameter
inline constexpr uint32_t kCallInlineBegin = 8;   // begins an inline draw
inline constexpr uint32_t kCallInlineEnd = 16;    // ends an inline draw

struct CallKindInfo {
  const char* name;
  // Parameter names in call order, one blank apart; ".z" is a floating-point parameter and
  // "dev" the device.
  const char* params;
  uint32_t flags;
  uint8_t device_first;  // 1: r3 is the Direct3D device
};

extern const CallKindInfo kCallKinds[kCallKindCount];

// The row of a kind; callers pass 0 to 38.
const CallKindInfo& GetCallKindInfo(uint8_t kind);
// The kind's name, "?" above 38.
const char* CallKindName(uint8_t kind);

}  // namespace brevane
