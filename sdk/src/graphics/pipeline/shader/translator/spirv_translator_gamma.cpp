// The console's piecewise-linear gamma curve in shader code: four segments, each a scale and an
// offset, picked per component by ordered comparisons.

#include <functional>

#include "kit/graphics/spirv_shader_translator.h"

namespace kit::graphics {

namespace {
struct Segment {
  float from;  // the segment starts where the value is at least this
  float scale;
  float offset;
};

// The segment of each component: (scale, offset) of the value's width.
std::pair<spv::Id, spv::Id> SelectSegments(SpirvBuilder& b, spv::Id value, const Segment (&segments)[4],
                                                  spv::Id float_type, spv::Id bool_type,
                                                  const std::function<spv::Id(float)>& constant) {
  spv::Id scale = constant(segments[0].scale);
  spv::Id offset = constant(segments[0].offset);
  for (int i = 1; i < 4; ++i) {
    const spv::Id at_least = b.createBinOp(spv::OpFOrdGreaterThanEqual, bool_type, value, constant(segments[i].from));
    scale = b.createTriOp(spv::OpSelect, float_type, at_least, constant(segments[i].scale), scale);
    offset = b.createTriOp(spv::OpSelect, float_type, at_least, constant(segments[i].offset), offset);
  }
  return {scale, offset};
}
}  // namespace

spv::Id SpirvShaderTranslator::LinearToPwlGamma(spv::Id value, bool already_clamped) {
  SpirvBuilder& b = *builder_;
  const uint32_t width = uint32_t(b.getNumComponents(value));
  const spv::Id type = FloatType(width);
  if (!already_clamped) value = Glsl(type, GLSLstd450NClamp, value, const_float_0_[width - 1], const_float_1_[width - 1]);
  static const Segment kSegments[4] = {{0.0f, 1023.0f, 0.0f},
                                       {64.0f / 1023.0f, 511.5f, 32.0f / 255.0f},
                                       {128.0f / 1023.0f, 255.75f, 64.0f / 255.0f},
                                       {512.0f / 1023.0f, 127.875f, 128.0f / 255.0f}};
  const auto [scale, offset] =
      SelectSegments(b, value, kSegments, type, BoolType(type), [&](float c) { return FloatConst(c, width); });
  const spv::Id steps = Glsl(type, GLSLstd450Trunc, b.CreateNoContractionBinOp(spv::OpFMul, type, value, scale));
  return b.CreateNoContractionBinOp(
      spv::OpFAdd, type, b.CreateNoContractionBinOp(spv::OpFMul, type, steps, FloatConst(1.0f / 255.0f, width)), offset);
}

spv::Id SpirvShaderTranslator::PwlGammaToLinear(spv::Id value, bool already_clamped) {
  SpirvBuilder& b = *builder_;
  const uint32_t width = uint32_t(b.getNumComponents(value));
  const spv::Id type = FloatType(width);
  if (!already_clamped) value = Glsl(type, GLSLstd450NClamp, value, const_float_0_[width - 1], const_float_1_[width - 1]);
  static const Segment kSegments[4] = {{0.0f, 1.0f / 1024.0f, 0.0f},
                                       {64.0f / 255.0f, 1.0f / 512.0f, -64.0f},
                                       {96.0f / 255.0f, 1.0f / 256.0f, -256.0f},
                                       {192.0f / 255.0f, 1.0f / 128.0f, -1024.0f}};
  const auto [scale, offset] =
      SelectSegments(b, value, kSegments, type, BoolType(type), [&](float c) { return FloatConst(c, width); });
  auto mul = [&](spv::Id x, spv::Id y) { return b.CreateNoContractionBinOp(spv::OpFMul, type, x, y); };
  auto add = [&](spv::Id x, spv::Id y) { return b.CreateNoContractionBinOp(spv::OpFAdd, type, x, y); };
  spv::Id t = add(mul(mul(value, FloatConst(261120.0f, width)), scale), offset);
  t = add(t, Glsl(type, GLSLstd450Trunc, mul(t, scale)));
  return mul(t, FloatConst(1.0f / 1023.0f, width));
}

}  // namespace kit::graphics
