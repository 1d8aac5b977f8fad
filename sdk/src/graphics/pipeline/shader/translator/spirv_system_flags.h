#pragma once
// Bits of the system flags word (the first member of the system constants) that translated
// shaders test; the renderer sets them per draw.

#include <cstdint>

namespace kit::graphics {

// Vertex index fetch.
constexpr uint32_t kFlagSelfIndexFetch = 0;
constexpr uint32_t kFlagIndexed = 1;
constexpr uint32_t kFlag32BitIndices = 2;
constexpr uint32_t kFlagPrimitiveReset = 3;
constexpr uint32_t kFlagComputeNoIndexFetch = 4;
constexpr uint32_t kFlagComputeIndexInR1 = 5;
constexpr uint32_t kFlagComputeTrianglePatches = 6;
constexpr uint32_t kFlagComputeQuadPatches = 7;
// Position format.
constexpr uint32_t kFlagXYDividedByW = 8;
constexpr uint32_t kFlagZDividedByW = 9;
constexpr uint32_t kFlagWNotReciprocal = 10;
// Primitive kind for generated parameters.
constexpr uint32_t kFlagPolygonal = 11;
constexpr uint32_t kFlagLine = 12;
// Two bits: 0 one, 1 two, 2 four samples.
constexpr uint32_t kFlagSampleCountShift = 13;
// Pixel output.
constexpr uint32_t kFlagDepthFloat24 = 15;
constexpr uint32_t kFlagAlphaTestShift = 16;  // three bits
constexpr uint32_t kFlagGammaTargetShift = 19;  // one bit per render target
constexpr uint32_t kFlagDepthStencil = 23;
constexpr uint32_t kFlagDepthLess = 24;
constexpr uint32_t kFlagDepthEqual = 25;
constexpr uint32_t kFlagDepthGreater = 26;
constexpr uint32_t kFlagDepthWrite = 27;
constexpr uint32_t kFlagStencil = 28;
constexpr uint32_t kFlagDepthStencilWriteNow = 29;

}  // namespace kit::graphics
