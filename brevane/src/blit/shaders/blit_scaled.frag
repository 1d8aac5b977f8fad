#version 450
// kScaled: a bilinear sample of the source rectangle, swizzled.
#extension GL_GOOGLE_include_directive : require
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 o_color;
layout(set = 0, binding = 0) uniform texture2D source;
layout(set = 0, binding = 3) uniform sampler source_sampler;
#define SOURCE sampler2D(source, source_sampler)
#include "blit_common.glsl"
void main() {
  vec2 s = vec2(constants.source_origin.xy) + v_uv * vec2(constants.source_origin.zw);
  vec4 c = textureLod(SOURCE, s / vec2(textureSize(SOURCE, 0)), 0.0);
  o_color = Swizzle(GuestRange(Swap(c))) * constants.scale.x;
}
