#version 450
// Loads guest texture blocks from the guest memory mirror into the host layout of a staging
// buffer: untiles, swaps bytes to the host's order and, for the decompressing variants, decodes
// 4x4 colour blocks into RGBA8 texels. Each invocation handles a run of BLOCKS_PER_THREAD guest
// blocks along x; work groups are 4 x 32.
//
// Built once per variant with:
//   GUEST_BPB_LOG2     log2 of the guest block's bytes (0 to 4)
//   BLOCKS_PER_THREAD  guest blocks per invocation
//   DECODE             0 copy the blocks; 1 BC1, 2 BC2, 3 BC3 to RGBA8; 4 one texel converted
//                      (CONVERT); 5 DXN to RG8; 6 DXT5A to R8
//   CONVERT            with DECODE 4: 1 5_6_5 and 2 4_4_4_4 to RGBA8, 3 24-bit unorm and 4 24-bit
//                      float depth to R32F, 5 10_11_11 and 6 11_11_10 to RGBA16
//   HOST_TEXEL_BYTES   bytes of a host texel (the decoding and converting variants)
layout(local_size_x = 4, local_size_y = 32, local_size_z = 1) in;

layout(set = 0, binding = 0) buffer XeTextureLoadDest { uint words[]; } dest;
layout(set = 0, binding = 1) readonly buffer XeTextureLoadSource { uint words[]; } source;
layout(set = 0, binding = 2) uniform XeTextureLoadConstants {
  uint flags;             // bit 0 tiled, bit 1 three-dimensional, bits 2-3 endianness
  uint guest_offset;      // bytes, within the source view
  uint guest_pitch;       // tiled: blocks; linear: bytes
  uint guest_z_stride;    // block rows between depth slices
  uint size_x;            // guest blocks
  uint size_y;
  uint size_z;
  uint host_offset;       // bytes, within the staging buffer
  uint host_pitch;        // bytes
  uint height_texels;
} constants;

const uint kGuestBpb = 1u << GUEST_BPB_LOG2;

uint SwapWord(uint value) {
  uint endian = (constants.flags >> 2) & 3u;
  if (endian == 1u || endian == 2u) value = ((value & 0x00FF00FFu) << 8) | ((value >> 8) & 0x00FF00FFu);
  if (endian == 2u || endian == 3u) value = (value << 16) | (value >> 16);
  return value;
}

int TiledAddress2D(int x, int y, uint pitch, uint log2_bpb) {
  int macro = ((x >> 5) + (y >> 5) * int((pitch + 31u) >> 5)) << (log2_bpb + 7u);
  int micro = ((x & 7) + ((y & 0xE) << 2)) << log2_bpb;
  int offset = macro + ((micro & ~0xF) << 1) + (micro & 0xF) + ((y & 1) << 4);
  return ((offset & ~0x1FF) << 3) + ((offset & 0x1C0) << 2) + ((y & 0x10) << 7) +
         (((((y >> 2) & 2) + (x >> 3)) & 3) << 6) + (offset & 0x3F);
}

int TiledAddress3D(int x, int y, int z, uint pitch, uint height, uint log2_bpb) {
  int macro = (((((z >> 2) * int(((height + 31u) >> 4) & ~1u)) + (y >> 4)) * int((pitch + 31u) >> 5) + (x >> 5)) <<
               (log2_bpb + 6u)) & 0x0FFFFFFF;
  int micro = ((x & 7) + ((y & 6) << 2)) << log2_bpb;
  int offset = ((y & 1) << 4) + ((z & 3) << (log2_bpb + 6u)) + (micro & 0xF) + 2 * ((micro & 0x7FFFFFF0) + 2 * macro);
  int t = (y >> 3) + (z >> 2);
  int bank = ((offset >> 3) & 0x38) | ((t & 1) << 6) | ((((x >> 2) & 6) + 4 * t) & 6);
  return ((((bank << 5) + ((offset & ~0x1FF) << 3)) & ~0x3F) | (offset & 0x3F));
}

// Byte address of guest block (x, y, z) within the source view.
uint GuestBlockAddress(uint x, uint y, uint z) {
  bool tiled = (constants.flags & 1u) != 0u;
  bool volume = (constants.flags & 2u) != 0u;
  uint address;
  if (tiled) {
    if (volume) {
      address = uint(TiledAddress3D(int(x), int(y), int(z), constants.guest_pitch, constants.guest_z_stride,
                                    GUEST_BPB_LOG2));
    } else {
      address = uint(TiledAddress2D(int(x), int(y), constants.guest_pitch, GUEST_BPB_LOG2));
    }
  } else {
    address = (z * constants.guest_z_stride + y) * constants.guest_pitch + x * kGuestBpb;
  }
  return constants.guest_offset + address;
}

uint ReadWord(uint byte_address) { return SwapWord(source.words[byte_address >> 2]); }

// The guest block's bits, for blocks under 4 bytes.
uint ReadSmallBlock(uint address) {
  uint word = ReadWord(address & ~3u);
  return (word >> ((address & 3u) * 8u)) & ((1u << (kGuestBpb * 8u)) - 1u);
}

#if DECODE == 4
uint Unorm(uint value, uint bits, uint to_bits) {
  return uint(round(float(value) / float((1u << bits) - 1u) * float((1u << to_bits) - 1u)));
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

// One guest texel converted: the host texel's words (one or two).
uvec2 Convert(uint v) {
#if CONVERT == 1
  return uvec2(Unorm(v & 31u, 5u, 8u) | Unorm((v >> 5) & 63u, 6u, 8u) << 8 | Unorm((v >> 11) & 31u, 5u, 8u) << 16 |
               0xFF000000u, 0u);
#elif CONVERT == 2
  return uvec2((v & 15u) * 17u | ((v >> 4) & 15u) * 17u << 8 | ((v >> 8) & 15u) * 17u << 16 |
               ((v >> 12) & 15u) * 17u << 24, 0u);
#elif CONVERT == 3
  return uvec2(floatBitsToUint(float(v >> 8) / 16777215.0), 0u);
#elif CONVERT == 4
  return uvec2(floatBitsToUint(Decode20e4(v >> 8)), 0u);
#elif CONVERT == 5
  return uvec2(Unorm(v & 2047u, 11u, 16u) | Unorm((v >> 11) & 2047u, 11u, 16u) << 16,
               Unorm(v >> 22, 10u, 16u) | 0xFFFF0000u);
#else
  return uvec2(Unorm(v & 1023u, 10u, 16u) | Unorm((v >> 10) & 2047u, 11u, 16u) << 16,
               Unorm(v >> 21, 11u, 16u) | 0xFFFF0000u);
#endif
}
#endif

#if DECODE != 0 && DECODE != 4
uvec4 Palette(uint colors, bool four_colors) {
  uint c0 = colors & 0xFFFFu, c1 = colors >> 16;
  vec3 e0 = vec3((c0 >> 11) & 31u, (c0 >> 5) & 63u, c0 & 31u) / vec3(31.0, 63.0, 31.0);
  vec3 e1 = vec3((c1 >> 11) & 31u, (c1 >> 5) & 63u, c1 & 31u) / vec3(31.0, 63.0, 31.0);
  vec3 p2, p3;
  float a3 = 1.0;
  if (four_colors) {
    p2 = (2.0 * e0 + e1) / 3.0;
    p3 = (e0 + 2.0 * e1) / 3.0;
  } else {
    p2 = (e0 + e1) * 0.5;
    p3 = vec3(0.0);
    a3 = 0.0;
  }
  return uvec4(packUnorm4x8(vec4(e0, 1.0)), packUnorm4x8(vec4(e1, 1.0)), packUnorm4x8(vec4(p2, 1.0)),
               packUnorm4x8(vec4(p3, a3)));
}

uint PaletteEntry(uvec4 palette, uint index) {
  return index == 0u ? palette.x : index == 1u ? palette.y : index == 2u ? palette.z : palette.w;
}

#endif

#if DECODE == 3 || DECODE == 5 || DECODE == 6
// Value of texel i of a BC3-style alpha block (two words: endpoints and 48 bits of indices).
float InterpolatedAlpha(uvec2 block, uint i) {
  uint a0 = block.x & 0xFFu, a1 = (block.x >> 8) & 0xFFu;
  uint bit = 16u + i * 3u;
  uint index = bit + 3u <= 32u ? (block.x >> bit) & 7u
             : bit >= 32u ? (block.y >> (bit - 32u)) & 7u
                          : ((block.x >> bit) | (block.y << (32u - bit))) & 7u;
  float f0 = float(a0), f1 = float(a1), value;
  if (index == 0u) value = f0;
  else if (index == 1u) value = f1;
  else if (a0 > a1) value = (f0 * float(8u - index) + f1 * float(index - 1u)) / 7.0;
  else if (index == 6u) value = 0.0;
  else if (index == 7u) value = 255.0;
  else value = (f0 * float(6u - index) + f1 * float(index - 1u)) / 5.0;
  return value / 255.0;
}
#endif

void main() {
  uvec3 id = gl_GlobalInvocationID;
  uint first_x = id.x * BLOCKS_PER_THREAD;
  uint y = id.y, z = id.z;
  if (y >= constants.size_y || z >= constants.size_z || first_x >= constants.size_x) return;
#if DECODE == 0
  uint row = constants.host_offset + (z * constants.size_y + y) * constants.host_pitch;
  if (kGuestBpb >= 4u) {
    for (uint i = 0u; i < BLOCKS_PER_THREAD; ++i) {
      uint x = first_x + i;
      uint target = (row + x * kGuestBpb) >> 2;
      for (uint w = 0u; w < kGuestBpb / 4u; ++w) {
        dest.words[target + w] = x < constants.size_x ? ReadWord(GuestBlockAddress(x, y, z) + w * 4u) : 0u;
      }
    }
  } else {
    const uint per_word = 4u / kGuestBpb;
    for (uint i = 0u; i < BLOCKS_PER_THREAD; i += per_word) {
      uint word = 0u;
      for (uint k = 0u; k < per_word; ++k) {
        uint x = first_x + i + k;
        if (x < constants.size_x) word |= ReadSmallBlock(GuestBlockAddress(x, y, z)) << (k * kGuestBpb * 8u);
      }
      dest.words[(row + (first_x + i) * kGuestBpb) >> 2] = word;
    }
  }
#elif DECODE == 4
  uint row = constants.host_offset + (z * constants.size_y + y) * constants.host_pitch;
  for (uint i = 0u; i < BLOCKS_PER_THREAD; ++i) {
    uint x = first_x + i;
    uint target = (row + x * HOST_TEXEL_BYTES) >> 2;
    uvec2 texel = uvec2(0u);
    if (x < constants.size_x) {
      uint address = GuestBlockAddress(x, y, z);
      texel = Convert(kGuestBpb >= 4u ? ReadWord(address) : ReadSmallBlock(address));
    }
    dest.words[target] = texel.x;
    if (HOST_TEXEL_BYTES == 8u) dest.words[target + 1u] = texel.y;
  }
#elif DECODE == 5 || DECODE == 6
  // One guest block gives 4x4 texels of HOST_TEXEL_BYTES (2 or 1), whole words per block row.
  for (uint i = 0u; i < BLOCKS_PER_THREAD; ++i) {
    uint x = first_x + i;
    if (x >= constants.size_x) break;
    uint address = GuestBlockAddress(x, y, z);
    uvec2 red = uvec2(ReadWord(address), ReadWord(address + 4u));
#if DECODE == 5
    uvec2 green = uvec2(ReadWord(address + 8u), ReadWord(address + 12u));
#endif
    for (uint ty = 0u; ty < 4u; ++ty) {
      uint texel_y = y * 4u + ty;
      if (texel_y >= constants.height_texels) break;
      uint row = constants.host_offset + (z * constants.height_texels + texel_y) * constants.host_pitch;
      uint target = (row + x * 4u * HOST_TEXEL_BYTES) >> 2;
#if DECODE == 5
      uint words[2] = uint[2](0u, 0u);
      for (uint tx = 0u; tx < 4u; ++tx) {
        uint t = ty * 4u + tx;
        uint texel = uint(round(InterpolatedAlpha(red, t) * 255.0)) |
                     uint(round(InterpolatedAlpha(green, t) * 255.0)) << 8;
        words[tx >> 1] |= texel << ((tx & 1u) * 16u);
      }
      dest.words[target] = words[0];
      dest.words[target + 1u] = words[1];
#else
      uint word = 0u;
      for (uint tx = 0u; tx < 4u; ++tx) word |= uint(round(InterpolatedAlpha(red, ty * 4u + tx) * 255.0)) << (tx * 8u);
      dest.words[target] = word;
#endif
    }
  }
#else
  // One guest block gives 4x4 texels of 4 bytes; rows past the texture's height are not written.
  for (uint i = 0u; i < BLOCKS_PER_THREAD; ++i) {
    uint x = first_x + i;
    if (x >= constants.size_x) break;
    uint address = GuestBlockAddress(x, y, z);
#if DECODE == 1
    uvec2 color = uvec2(ReadWord(address), ReadWord(address + 4u));
    uvec2 alpha = uvec2(0u);
#else
    uvec2 alpha = uvec2(ReadWord(address), ReadWord(address + 4u));
    uvec2 color = uvec2(ReadWord(address + 8u), ReadWord(address + 12u));
#endif
    bool four = DECODE != 1 || (color.x & 0xFFFFu) > (color.x >> 16);
    uvec4 palette = Palette(color.x, four);
    for (uint ty = 0u; ty < 4u; ++ty) {
      uint texel_y = y * 4u + ty;
      if (texel_y >= constants.height_texels) break;
      uint row = constants.host_offset + (z * constants.height_texels + texel_y) * constants.host_pitch;
      for (uint tx = 0u; tx < 4u; ++tx) {
        uint t = ty * 4u + tx;
        uint texel = PaletteEntry(palette, (color.y >> (t * 2u)) & 3u);
#if DECODE == 2
        texel = (texel & 0x00FFFFFFu) | ((((t < 8u ? alpha.x : alpha.y) >> ((t & 7u) * 4u)) & 15u) * 17u << 24);
#elif DECODE == 3
        texel = (texel & 0x00FFFFFFu) | (uint(round(InterpolatedAlpha(alpha, t) * 255.0)) << 24);
#endif
        dest.words[(row + (x * 4u + tx) * 4u) >> 2] = texel;
      }
    }
  }
#endif
}
