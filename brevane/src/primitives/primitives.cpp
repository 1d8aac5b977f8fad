// The renderer's primitive back end: built-in and converted index buffers.

#include "primitives.h"

#include <cstdlib>
#include <cstring>

#include "device/buffer.h"
#include "device/device_context.h"
#include "device/render_device.h"
#include "kit/logging.h"

namespace brevane {

void Primitives::AlignedFree::operator()(uint8_t* bytes) const { std::free(bytes); }

Primitives::Primitives(const uint32_t* registers, const uint8_t* physical_memory,
                       kit::graphics::SharedMemory::MemoryHooks* hooks, kit::graphics::SharedMemory& guest_memory,
                       gfx::RenderDevice& device, gfx::DeviceContext& context)
    : PrimitiveProcessor(registers, physical_memory, hooks, guest_memory), device_(device), context_(context) {}

Primitives::~Primitives() {
  TearDown();
  offsets_.clear();
  host_copy_.reset();
  converted_.reset();
  builtin_.reset();
}

bool Primitives::Initialize() {
  if (!InitializeCommon(true, false, false, false, false, false)) return false;
  gfx::BufferDesc desc;
  desc.name = "Brevane converted indices";
  desc.size = kConvertedBufferSize;
  desc.bind_flags = gfx::BindFlags::kIndexBuffer;
  desc.usage = gfx::Usage::kDefault;
  converted_.reset();
  converted_ = device_.CreateBuffer(desc);
  host_copy_.reset(static_cast<uint8_t*>(std::aligned_alloc(16, kConvertedBufferSize)));
  if (host_copy_) std::memset(host_copy_.get(), 0, kConvertedBufferSize);
  used_ = uploaded_ = 0;
  offsets_.clear();
  return converted_ != nullptr && host_copy_ != nullptr;
}

bool Primitives::CreateBuiltinIndexBuffer(size_t size_bytes, const std::function<void(void*)>& fill) {
  std::vector<uint8_t> bytes(size_bytes, 0);
  fill(bytes.data());
  gfx::BufferDesc desc;
  desc.name = "Brevane built-in indices";
  desc.size = size_bytes;
  desc.bind_flags = gfx::BindFlags::kIndexBuffer;
  desc.usage = gfx::Usage::kImmutable;
  builtin_.reset();
  builtin_ = device_.CreateBuffer(desc, bytes.data());
  return builtin_ != nullptr;
}

void* Primitives::RequestHostConvertedIndexBufferForCurrentFrame(uint32_t format, uint32_t index_count,
                                                                 bool coalign_for_simd, uint32_t coalignment_address,
                                                                 uint64_t& handle_out) {
  if (!host_copy_) return nullptr;
  const uint64_t aligned = (uint64_t(used_) + 3) & ~uint64_t(3);
  const uint64_t bytes = uint64_t(index_count) * (format == 0 ? 2 : 4) + (coalign_for_simd ? 16 : 0);
  if (aligned + bytes > kConvertedBufferSize) {
    KIT_LOG_CORE(spdlog::level::err, "[brevane] converted indices: the frame needs more than {} MB",
                 kConvertedBufferSize >> 20);
    return nullptr;
  }
  uint8_t* pointer = host_copy_.get() + aligned;
  if (coalign_for_simd) pointer += (coalignment_address - uint32_t(reinterpret_cast<uintptr_t>(pointer))) & 15;
  used_ = uint32_t(aligned + bytes);
  handle_out = offsets_.size();
  offsets_.push_back(uint64_t(pointer - host_copy_.get()));
  return pointer;
}

bool Primitives::UploadConvertedIndices() {
  if (used_ <= uploaded_ || !converted_) return false;
  context_.UpdateBuffer(*converted_, uploaded_, used_ - uploaded_, host_copy_.get() + uploaded_,
                        gfx::TransitionMode::kTransition);
  uploaded_ = used_;
  return true;
}

void Primitives::BeginFrame() {
  ResetConversionCache();
  used_ = uploaded_ = 0;
  offsets_.clear();
}

}  // namespace brevane
