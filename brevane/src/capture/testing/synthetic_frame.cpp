#include "capture/testing/synthetic_frame.h"

#include <cstring>

#include "kit/ppc/guest.h"
#include "xlib/d3d/d3d.h"

namespace brevane::testing {
namespace {

using veskara::guest::D3DBuffer;
using veskara::guest::D3DDevice;
using veskara::guest::D3DQuery;
using veskara::guest::D3DShader;
using veskara::guest::D3DSurface;
using veskara::guest::D3DTexture;

uint32_t SizeWord(uint32_t width, uint32_t height) {
  return ((width - 1) << D3DSurface::kWidthShift) | ((height - 1) << D3DSurface::kHeightShift);
}

}  // namespace

SyntheticFrame::SyntheticFrame(kit::PPCContext& ctx, uint8_t* base, uint32_t slot)
    : ctx_(ctx),
      base_(base),
      next_object_(kObjectsStart + (slot & 7) * kSlotSpacing),
      next_data_(kDataStart + (slot & 7) * kSlotSpacing) {
  device_ = AllocateObject(D3DDevice::kSize);
  kit::StoreU32(base_, device_ + D3DDevice::kCommandBufferWrite, kCommandBuffer + (slot & 7) * kCommandBufferSpacing - 4);
}

uint32_t SyntheticFrame::AllocateObject(uint32_t size) {
  const uint32_t at = next_object_;
  next_object_ += (size + 15) & ~15u;
  std::memset(kit::HostAddress(base_, at), 0, size);
  return at;
}

uint32_t SyntheticFrame::AllocateData(uint32_t size) {
  const uint32_t at = next_data_;
  next_data_ += (size + 0xFFF) & ~0xFFFu;
  return at;
}

uint32_t SyntheticFrame::Data(const void* bytes, uint32_t size) {
  const uint32_t at = AllocateData(size);
  std::memcpy(kit::HostAddress(base_, at), bytes, size);
  return at;
}

uint32_t SyntheticFrame::ColorSurface(uint32_t width, uint32_t height, uint32_t edram_base, uint32_t format) {
  const uint32_t s = AllocateObject(D3DSurface::kSize);
  kit::StoreU32(base_, s + D3DSurface::kSurfaceInfo, width);  // the surface pitch in pixels
  kit::StoreU32(base_, s + D3DSurface::kColorDepthInfo, (format << 16) | (edram_base & 0xFFF));
  kit::StoreU32(base_, s + D3DSurface::kSizeWord, SizeWord(width, height));
  return s;
}

uint32_t SyntheticFrame::DepthSurface(uint32_t width, uint32_t height, uint32_t edram_base, uint32_t format) {
  return ColorSurface(width, height, edram_base, format);
}

uint32_t SyntheticFrame::Texture(const std::array<uint32_t, 6>& fetch_constant) {
  const uint32_t t = AllocateObject(D3DTexture::kSize);
  for (uint32_t i = 0; i < 6; ++i) kit::StoreU32(base_, t + D3DTexture::kFetchConstant + 4 * i, fetch_constant[i]);
  return t;
}

uint32_t SyntheticFrame::Shader(const std::vector<uint32_t>& microcode) {
  const uint32_t words = AllocateData(static_cast<uint32_t>(4 * microcode.size()));
  for (size_t i = 0; i < microcode.size(); ++i) kit::StoreU32(base_, words + static_cast<uint32_t>(4 * i), microcode[i]);
  const uint32_t s = AllocateObject(D3DShader::kSize);
  kit::StoreU32(base_, s + D3DShader::kMicrocode, words);
  kit::StoreU32(base_, s + D3DShader::kDwordCount, static_cast<uint32_t>(microcode.size()));
  return s;
}

uint32_t SyntheticFrame::IndexBuffer(const std::vector<uint16_t>& indices) {
  const uint32_t data = AllocateData(static_cast<uint32_t>(2 * indices.size()));
  for (size_t i = 0; i < indices.size(); ++i) kit::StoreU16(base_, data + static_cast<uint32_t>(2 * i), indices[i]);
  const uint32_t b = AllocateObject(D3DBuffer::kSize);
  kit::StoreU32(base_, b + D3DBuffer::kBaseAddress, data);
  kit::StoreU32(base_, b + D3DBuffer::kByteSize, static_cast<uint32_t>(2 * indices.size()));
  return b;
}

uint32_t SyntheticFrame::Query(uint32_t sample_count_address) {
  const uint32_t q = AllocateObject(D3DQuery::kSize);
  kit::StoreU32(base_, q + D3DQuery::kDevice, device_);
  kit::StoreU32(base_, q + D3DQuery::kSampleCountAddress, sample_count_address);
  return q;
}

void SyntheticFrame::Call(uint32_t address, std::initializer_list<uint64_t> args, double f1, uint32_t return_address) {
  kit::PPCRegister* regs[8] = {&ctx_.r3, &ctx_.r4, &ctx_.r5, &ctx_.r6, &ctx_.r7, &ctx_.r8, &ctx_.r9, &ctx_.r10};
  size_t i = 0;
  for (uint64_t a : args) regs[i++]->u64 = a;
  ctx_.f1.f64 = f1;
  ctx_.lr = return_address;
  kit::runtime::LookupFunction(base_, address)(ctx_, base_);
}

void SyntheticFrame::SetRenderTarget(uint32_t index, uint32_t surface) {
  Call(D3DDevice::SetRenderTarget_address, {device_, index, surface});
}

void SyntheticFrame::SetDepthStencil(uint32_t surface) {
  Call(D3DDevice::SetDepthStencilSurface_address, {device_, surface});
}

void SyntheticFrame::SetShaders(uint32_t vertex_shader, uint32_t pixel_shader) {
  Call(D3DDevice::SetVertexShader_address, {device_, vertex_shader});
  Call(D3DDevice::SetPixelShader_address, {device_, pixel_shader});
}

void SyntheticFrame::SetVertexConstants(uint32_t first, std::initializer_list<float> values) {
  const uint32_t data = AllocateObject(static_cast<uint32_t>(4 * values.size()));
  uint32_t i = 0;
  for (float v : values) kit::StoreF32(base_, data + 4 * i++, v);
  Call(D3DDevice::SetVertexShaderConstantF_address, {device_, first, data, (values.size() + 3) / 4});
}

void SyntheticFrame::SetPixelConstants(uint32_t first, std::initializer_list<float> values) {
  const uint32_t data = AllocateObject(static_cast<uint32_t>(4 * values.size()));
  uint32_t i = 0;
  for (float v : values) kit::StoreF32(base_, data + 4 * i++, v);
  const uint32_t count = static_cast<uint32_t>((values.size() + 3) / 4);
  Call(D3DDevice::SetPixelShaderConstantF_address, {device_, first, data, count, D3DDevice::PixelGroupMask(first, count)});
}

void SyntheticFrame::SetTexture(uint32_t sampler, uint32_t texture) {
  Call(D3DDevice::SetTexture_address, {device_, sampler, texture, D3DDevice::FetchDirtyBit(sampler)});
}

void SyntheticFrame::SetIndices(uint32_t index_buffer) { Call(D3DDevice::SetIndices_address, {device_, index_buffer}); }

void SyntheticFrame::Clear(uint32_t flags, std::array<float, 4> color, double depth, uint32_t stencil,
                           std::vector<int32_t> rect) {
  const uint32_t colour = AllocateObject(16);
  for (uint32_t i = 0; i < 4; ++i) kit::StoreF32(base_, colour + 4 * i, color[i]);
  uint32_t rect_address = 0;
  if (rect.size() == 4) {
    rect_address = AllocateObject(16);
    for (uint32_t i = 0; i < 4; ++i) kit::StoreU32(base_, rect_address + 4 * i, static_cast<uint32_t>(rect[i]));
  }
  Call(D3DDevice::ClearF_address, {device_, flags, rect_address, colour, stencil}, depth);
}

void SyntheticFrame::DrawVertices(uint32_t prim, uint32_t start, uint32_t count) {
  Call(D3DDevice::DrawVertices_address, {device_, prim, start, count});
}

void SyntheticFrame::DrawIndexed(uint32_t prim, uint32_t base_vertex, uint32_t start_index, uint32_t count) {
  Call(D3DDevice::DrawIndexedVertices_address, {device_, prim, base_vertex, start_index, count});
}

void SyntheticFrame::DrawUP(uint32_t prim, uint32_t count, const std::vector<float>& vertices, uint32_t stride) {
  const uint32_t data = AllocateObject(static_cast<uint32_t>(4 * vertices.size()));
  for (size_t i = 0; i < vertices.size(); ++i) kit::StoreF32(base_, data + static_cast<uint32_t>(4 * i), vertices[i]);
  Call(D3DDevice::DrawVerticesUP_address, {device_, prim, count, data, stride});
}

void SyntheticFrame::Resolve(uint32_t flags, uint32_t texture, std::array<int32_t, 4> source_rect,
                             std::array<int32_t, 2> point, uint32_t return_address) {
  const uint32_t rect = AllocateObject(16), destination = AllocateObject(8);
  for (uint32_t i = 0; i < 4; ++i) kit::StoreU32(base_, rect + 4 * i, static_cast<uint32_t>(source_rect[i]));
  for (uint32_t i = 0; i < 2; ++i) kit::StoreU32(base_, destination + 4 * i, static_cast<uint32_t>(point[i]));
  Call(D3DDevice::Resolve_address, {device_, flags, rect, texture, destination, 0, 0, 0}, 1.0, return_address);
}

void SyntheticFrame::IssueQuery(uint32_t query) { Call(veskara::guest::QueryIssue_address, {query, 0}); }

void SyntheticFrame::Present(uint32_t front_buffer_texture) {
  Call(D3DDevice::Present_address, {device_, front_buffer_texture});
}

}  // namespace brevane::testing
