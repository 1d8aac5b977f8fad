#version 450
// kDepthStencilPacked: depth and stencil packed into the bytes of a colour target: stencil, then
// the 24-bit depth from its low byte up.
#extension GL_GOOGLE_include_directive : require
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 o_color;
layout(set = 0, binding = 0) uniform texture2D source;
layout(set = 0, binding = 3) uniform sampler source_sampler;
layout(set = 0, binding = 2) uniform utexture2D stencil;
layout(set = 0, binding = 4) uniform sampler stencil_sampler;
#define SOURCE sampler2D(source, source_sampler)
#include "blit_common.glsl"
void main() {
  ivec2 p = SourceTexel();
  float d = texelFetch(SOURCE, p, 0).r;
  uint st = texelFetch(usampler2D(stencil, stencil_sampler), p, 0).r & 0xFFu;
  uint d24 = constants.depth.x != 0 ? Encode20e4(d) : uint(round(clamp(d, 0.0, 1.0) * 16777215.0));
  o_color = vec4(uvec4(st, d24 & 0xFFu, (d24 >> 8) & 0xFFu, d24 >> 16)) / 255.0;
}
