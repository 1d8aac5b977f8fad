#version 450
// kDepthToDepth: the red channel of the source, scaled, written as the fragment's depth.
#extension GL_GOOGLE_include_directive : require
layout(location = 0) in vec2 v_uv;
layout(set = 0, binding = 0) uniform texture2D source;
layout(set = 0, binding = 3) uniform sampler source_sampler;
#define SOURCE sampler2D(source, source_sampler)
#include "blit_common.glsl"
void main() {
  vec2 s = vec2(constants.source_origin.xy) + v_uv * vec2(constants.source_origin.zw);
  gl_FragDepth = texelFetch(SOURCE, ivec2(floor(s)), 0).r;
}
