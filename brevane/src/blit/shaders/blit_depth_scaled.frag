#version 450
// kDepthScaled: the red channel (the depth) of the texel under the scaled position, unfiltered.
#extension GL_GOOGLE_include_directive : require
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 o_color;
layout(set = 0, binding = 0) uniform texture2D source;
layout(set = 0, binding = 3) uniform sampler source_sampler;
#define SOURCE sampler2D(source, source_sampler)
#include "blit_common.glsl"
void main() {
  vec2 s = vec2(constants.source_origin.xy) + v_uv * vec2(constants.source_origin.zw);
  o_color = vec4(texelFetch(SOURCE, ivec2(floor(s)), 0).r);
}
