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

// The console's 24-bit float depth (4-bit exponent, 20-bit mantissa): encoding with round to
// nearest even on the three dropped bits, and decoding.
uint Encode20e4(float f) {
  uint bits = floatBitsToUint(f);
  if (!(f > 0.0)) return 0u;
  if (bits >= 0x3FFFFFF8u) return 0xFFFFFFu;
  if (bits < 0x38800000u) {
    uint exponent = bits >> 23;
    bits = (0x800000u | (bits & 0x7FFFFFu)) >> min(113u - exponent, 24u);
  } else {
    bits += 0xC8000000u;
  }
  return ((bits + 3u + ((bits >> 3) & 1u)) >> 3) & 0xFFFFFFu;
}

float Decode20e4(uint d24) {
  if (d24 == 0u) return 0.0;
  int exponent = int(d24 >> 20);
  uint mantissa = d24 & 0xFFFFFu;
  if (exponent == 0) {
    int shift = 20 - findMSB(mantissa);
    exponent = 1 - shift;
    mantissa = (mantissa << uint(shift)) & 0xFFFFFu;
  }
  return uintBitsToFloat((uint(exponent + 112) << 23) | (mantissa << 3));
}
