#version 450
// Positions and colours from the vertex buffer, moved and scaled by a constant buffer.
layout(location = 0) in vec2 in_position;
layout(location = 1) in vec3 in_color;
layout(set = 0, binding = 0) uniform Transform {
  vec4 offset_scale;  // xy offset, zw scale
} transform;
layout(location = 0) out vec3 out_color;
void main() {
  out_color = in_color;
  gl_Position = vec4(in_position * transform.offset_scale.zw + transform.offset_scale.xy, 0.0, 1.0);
}
