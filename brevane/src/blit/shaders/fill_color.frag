#version 450
// kFillColor.
#extension GL_GOOGLE_include_directive : require
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 o_color;
#include "blit_common.glsl"
void main() { o_color = constants.fill; }
