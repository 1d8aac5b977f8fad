#include "state/call_kinds.h"

namespace brevane {

const CallKindInfo kCallKinds[kCallKindCount] = {
    {"DrawIndexedVertices", "dev prim baseVertex startIndex indexCount", kCallDraw, 1},
    {"DrawVertices", "dev prim startVertex vertexCount", kCallDraw, 1},
    {"DrawVerticesUP", "dev prim vertexCount data stride", kCallDraw, 1},
    {"BeginVertices", "dev prim vertexCount stride", kCallInlineBegin, 1},
    {"BeginIndexedVertices", "dev prim baseVertex numVertices indexCount indexFormat stride", kCallInlineBegin, 1},
    {"EndVertices", "dev", kCallDraw | kCallInlineEnd, 1},
    {"SetRenderTarget", "dev index surface", 0, 1},
    {"SetDepthStencilSurface", "dev surface", 0, 1},
    {"Clear", "dev count rects flags color .z stencil", 0, 1},
    {"ClearF", "dev flags rect color .z stencil", 0, 1},
    {"Resolve", "dev flags srcRect destTexture destPoint level slice clearColor .z", 0, 1},
    {"BeginTiling", "dev flags count tileRects clearColor .z stencil", 0, 1},
    {"EndTiling", "dev resolveFlags resolveRects destTexture clearColor .z stencil params", 0, 1},
    {"BeginZPass", "dev flags", 0, 1},
    {"EndZPass", "dev", 0, 1},
    {"SetPredication", "dev mask", 0, 1},
    {"SetViewport", "dev viewport", 0, 1},
    {"SetScissorRect", "dev rect", 0, 1},
    {"SetVertexShader", "dev shader", 0, 1},
    {"SetPixelShader", "dev shader", 0, 1},
    {"SetVertexDeclaration", "dev declaration", 0, 1},
    {"SetStreamSource", "dev stream buffer offset stride", 0, 1},
    {"SetIndices", "dev buffer", 0, 1},
    {"SetTexture", "dev sampler texture", 0, 1},
    {"SetVertexShaderConstantF", "dev start data count", 0, 1},
    {"SetPixelShaderConstantF", "dev start data count", 0, 1},
    {"VertexBufferLock", "buffer offset size data flags", 0, 0},
    {"VertexBufferUnlock", "buffer", 0, 0},
    {"IndexBufferLock", "buffer offset size data flags", 0, 0},
    {"IndexBufferUnlock", "buffer", 0, 0},
    {"TextureUnlock", "texture", 0, 0},
    {"FlushCpuRange", "start end", 0, 0},
    {"KickSegment", "dev", 0, 1},
    {"NewSegment", "dev dwords", 0, 1},
    {"SetShaderGPRAllocation", "dev flags vertexGprs pixelGprs", 0, 1},
    {"QueryIssue", "query flags", kCallQuery, 0},
    {"QueryGetData", "query data size flags", 0, 0},
    {"Swap", "dev frontBuffer params", 0, 1},
    {"Present", "dev params", kCallFrameEnd, 1},
};

const CallKindInfo& GetCallKindInfo(uint8_t kind) { return kCallKinds[kind]; }

const char* CallKindName(uint8_t kind) { return kind < kCallKindCount ? kCallKinds[kind].name : "?"; }

}  // namespace brevane
