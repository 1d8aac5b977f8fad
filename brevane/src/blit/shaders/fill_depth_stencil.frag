#version 450
// kFillDepthStencil: the depth in fill.x; stencil comes from the reference value.
#extension GL_GOOGLE_include_directive : require
layout(location = 0) in vec2 v_uv;
#include "blit_common.glsl"
void main() { gl_FragDepth = constants.fill.x; }
