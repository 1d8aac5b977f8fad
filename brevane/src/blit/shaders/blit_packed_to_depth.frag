#version 450
// kPackedToDepth: k_8_8_8_8 words that hold depth, read with the two 40-pixel halves of each
// 80-pixel EDRAM tile swapped, written as the fragment's depth.
#extension GL_GOOGLE_include_directive : require
layout(location = 0) in vec2 v_uv;
layout(set = 0, binding = 0) uniform texture2D source;
layout(set = 0, binding = 3) uniform sampler source_sampler;
#define SOURCE sampler2D(source, source_sampler)
#include "blit_common.glsl"
void main() {
  vec2 s = vec2(constants.source_origin.xy) + v_uv * vec2(constants.source_origin.zw);
  float x = s.x / constants.scale.z;
  float tile = floor(x / 80.0) * 80.0;
  s.x = (tile + mod(x - tile + 40.0, 80.0)) * constants.scale.z;
  uvec4 b = uvec4(round(texelFetch(SOURCE, ivec2(floor(s)), 0) * 255.0));
  uint d24 = b.g | (b.b << 8) | (b.a << 16);
  gl_FragDepth = constants.depth.x != 0 ? Decode20e4(d24) : float(d24) / 16777215.0;
}
