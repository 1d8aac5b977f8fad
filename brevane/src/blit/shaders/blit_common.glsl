layout(std140, set = 0, binding = 1) uniform BlitConstants {
  ivec4 source_origin;  // xy first source texel; zw the source rectangle's size (scaled kinds)
  ivec4 target_origin;  // xy first target texel; zw the target rectangle's size
  ivec4 options;        // x swap red and blue; y sample count; z sample (-1 average); w swizzle
  vec4 scale;           // x colour factor; y 0, or 1 / 2 for a 2_10_10_10_FLOAT source; z tile scale
  ivec4 gamma;
  ivec4 depth;
  vec4 fill;
} constants;

// The range a 2_10_10_10_FLOAT render target holds on the console.
vec4 GuestRange(vec4 c) {
  if (constants.scale.y == 0.0) return c;
  c.a = clamp(c.a, 0.0, 1.0);
  if (constants.scale.y == 1.0) c.a = round(c.a * 3.0) / 3.0;
  c.rgb = clamp(c.rgb, vec3(0.0), vec3(31.875));
  return c;
}

vec4 Swizzle(vec4 c) {
  vec4 result;
  for (int i = 0; i < 4; ++i) {
    int selector = (constants.options.w >> (3 * i)) & 7;
    result[i] = selector < 4 ? c[selector] : float(selector & 1);
  }
  return result;
}

vec4 Swap(vec4 c) { return constants.options.x != 0 ? c.bgra : c; }

ivec2 SourceTexel() { return ivec2(gl_FragCoord.xy) - constants.target_origin.xy + constants.source_origin.xy; }
