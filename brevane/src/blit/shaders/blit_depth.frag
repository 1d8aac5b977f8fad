#version 450
// kDepth: the red channel (the depth) of texel for texel in all four outputs.
#extension GL_GOOGLE_include_directive : require
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 o_color;
layout(set = 0, binding = 0) uniform texture2D source;
layout(set = 0, binding = 3) uniform sampler source_sampler;
#define SOURCE sampler2D(source, source_sampler)
#include "blit_common.glsl"
void main() { o_color = vec4(texelFetch(SOURCE, SourceTexel(), 0).r); }
