#pragma once
// Register numbers of the console GPU that the kit's helpers read: one 32-bit value per
// register in the register file, indexed by these numbers. They follow the console GPU's table
// of register names (the same table the draw verifier prints names from).

#include <cstdint>

namespace kit::graphics::reg {

inline constexpr uint32_t kRbSurfaceInfo = 0x2000;
inline constexpr uint32_t kRbColorInfo = 0x2001;
inline constexpr uint32_t kRbDepthInfo = 0x2002;
inline constexpr uint32_t kRbColor1Info = 0x2003;
inline constexpr uint32_t kRbColor2Info = 0x2004;
inline constexpr uint32_t kRbColor3Info = 0x2005;
inline constexpr uint32_t kPaScScreenScissorTl = 0x200E;
inline constexpr uint32_t kPaScScreenScissorBr = 0x200F;
inline constexpr uint32_t kPaScWindowOffset = 0x2080;
inline constexpr uint32_t kPaScWindowScissorTl = 0x2081;
inline constexpr uint32_t kPaScWindowScissorBr = 0x2082;
inline constexpr uint32_t kVgtIndxOffset = 0x2102;
inline constexpr uint32_t kVgtMultiPrimIbResetIndx = 0x2103;
inline constexpr uint32_t kRbColorMask = 0x2104;
inline constexpr uint32_t kPaClVportXscale = 0x210F;
inline constexpr uint32_t kPaClVportXoffset = 0x2110;
inline constexpr uint32_t kPaClVportYscale = 0x2111;
inline constexpr uint32_t kPaClVportYoffset = 0x2112;
inline constexpr uint32_t kPaClVportZscale = 0x2113;
inline constexpr uint32_t kPaClVportZoffset = 0x2114;
inline constexpr uint32_t kSqProgramCntl = 0x2180;
inline constexpr uint32_t kSqContextMisc = 0x2181;
inline constexpr uint32_t kSqInterpolatorCntl = 0x2182;
inline constexpr uint32_t kVgtDmaBase = 0x21FA;
inline constexpr uint32_t kVgtDmaSize = 0x21FB;
inline constexpr uint32_t kVgtDrawInitiator = 0x21FC;
inline constexpr uint32_t kRbDepthcontrol = 0x2200;
inline constexpr uint32_t kRbBlendcontrol0 = 0x2201;
inline constexpr uint32_t kRbColorcontrol = 0x2202;
inline constexpr uint32_t kPaClClipCntl = 0x2204;
inline constexpr uint32_t kPaSuScModeCntl = 0x2205;
inline constexpr uint32_t kPaClVteCntl = 0x2206;
inline constexpr uint32_t kRbModecontrol = 0x2208;
inline constexpr uint32_t kVgtOutputPathCntl = 0x2284;
inline constexpr uint32_t kVgtHosCntl = 0x2285;
inline constexpr uint32_t kPaSuVtxCntl = 0x2302;
inline constexpr uint32_t kSqVsConst = 0x2307;
inline constexpr uint32_t kSqPsConst = 0x2308;
inline constexpr uint32_t kRbCopyControl = 0x2318;
inline constexpr uint32_t kRbCopyDestBase = 0x2319;
inline constexpr uint32_t kRbCopyDestPitch = 0x231A;
inline constexpr uint32_t kRbCopyDestInfo = 0x231B;
inline constexpr uint32_t kRbDepthClear = 0x231D;
inline constexpr uint32_t kRbColorClear = 0x231E;
inline constexpr uint32_t kRbColorClearLo = 0x231F;
inline constexpr uint32_t kPaSuPolyOffsetFrontScale = 0x2380;
inline constexpr uint32_t kPaSuPolyOffsetFrontOffset = 0x2381;
inline constexpr uint32_t kPaSuPolyOffsetBackScale = 0x2382;
inline constexpr uint32_t kPaSuPolyOffsetBackOffset = 0x2383;
inline constexpr uint32_t kShaderConstant000X = 0x4000;  // float constants, four registers each
inline constexpr uint32_t kShaderConstantFetch00_0 = 0x4800;  // fetch constants, six registers each
inline constexpr uint32_t kRegisterCount = 0x5003;

}  // namespace kit::graphics::reg
