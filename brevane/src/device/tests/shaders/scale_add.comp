#version 450
// dst[i] = src[i] * 2 + add, for the elements the views cover.
layout(local_size_x = 64) in;
layout(set = 0, binding = 0) readonly buffer Source { uint values[]; } source;
layout(set = 0, binding = 1) buffer Destination { uint values[]; } destination;
layout(set = 0, binding = 2) uniform Params { uint add; uint count; } params;
void main() {
  uint i = gl_GlobalInvocationID.x;
  if (i < params.count) destination.values[i] = source.values[i] * 2u + params.add;
}
