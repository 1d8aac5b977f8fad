#version 450
// A full-screen triangle from the vertex index; v_uv runs 0 to 1 across the viewport with y
// downwards (Vulkan's clip space has y down, so v_uv is the clip position's 0-to-1 form).
layout(location = 0) out vec2 v_uv;
void main() {
  vec2 p = vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2);
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
  v_uv = p;
}
