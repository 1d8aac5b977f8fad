// The input manager's life: its three default devices, one per kind, fill all eight slots of
// their kind until real devices are filed; destruction destroys every device it owns.
#include "engine_objects/engine_object.h"
#include "engine_objects/ref_counting.h"
#include "heap/heap.h"
#include "input_devices/input_device.h"
#include "lists/owned_arrays.h"
#include "managers/manager.h"
#include "strings/string.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using M = InputManager;
using D = InputDevice;
using kit::LoadU32;
using kit::StoreU32;

constexpr uint32_t kKinds = 3;
constexpr uint32_t kDestroyAndFree = 1;

// A default device: the base constructor, then the kind's vtable and kind; 0 without memory.
uint32_t NewDefaultDevice(kit::PPCContext& ctx, uint8_t* base, uint32_t size, uint32_t kind, uint32_t vtable) {
  const uint32_t device = kit::CallU32(ctx, base, Heap::Alloc_address, size, 0u);
  if (device == 0) return 0;
  kit::Call(ctx, base, D::Construct_address, device);
  StoreU32(base, device + D::kKind, kind);
  StoreU32(base, device, vtable);
  return device;
}

void DestroyDevice(kit::PPCContext& ctx, uint8_t* base, uint32_t device) {
  if (device != 0) kit::CallVirtual(ctx, base, device, 0, kDestroyAndFree);
}

}  // namespace

KIT_GUEST_DEFINE_CONSTRUCTOR(InputManager) {
  const uint32_t manager = ctx.r3.u32;
  kit::Call(ctx, base, Manager::Construct_address, manager, 0u);
  StoreU32(base, manager, M::kVtableAddress);
  const uint32_t devices = manager + M::kDevices;
  StoreU32(base, devices + PtrArray::kCapacity, 0);
  StoreU32(base, devices + PtrArray::kGrowthStep, M::kDeviceGrowthStep);
  StoreU32(base, devices + PtrArray::kCount, 0);
  StoreU32(base, devices + PtrArray::kData, 0);
  StoreU32(base, manager + Manager::kOrdering, static_cast<uint32_t>(M::kOrdering));
  kit::Call(ctx, base, EngineObject::SetName_address, manager, EngineObject::kNoHash, M::kNameAddress, 0u);
  StoreU32(base, manager + EngineObject::kFlags, LoadU32(base, manager + EngineObject::kFlags) & ~M::kFlagCleared);

  uint32_t defaults[kKinds];
  defaults[0] = NewDefaultDevice(ctx, base, M::kKind1Size, 1, M::kKind1Vtable);
  if (defaults[0] != 0) kit::StoreU8(base, defaults[0] + M::kKind1Flag, 1);
  defaults[1] = NewDefaultDevice(ctx, base, KeyInputDevice::kSize, KeyInputDevice::kKind, KeyInputDevice::kVtableAddress);
  if (defaults[1] != 0) {
    for (uint32_t field = KeyInputDevice::kCharTable; field < KeyInputDevice::kSize; field += 4) {
      StoreU32(base, defaults[1] + field, 0);
    }
  }
  defaults[2] = NewDefaultDevice(ctx, base, D::kSize, PadInputDevice::kKind, PadInputDevice::kVtableAddress);
  for (uint32_t kind = 0; kind < kKinds; ++kind) {
    StoreU32(base, manager + M::kDefaultDevices + 4 * kind, defaults[kind]);
    if (defaults[kind] != 0) {
      kit::Call(ctx, base, String::ConstructFromCStr_address, defaults[kind] + D::kName, M::kDeviceNameAddress);
    }
    for (uint32_t slot = 0; slot < M::kSlotsPerKind; ++slot) {
      StoreU32(base, manager + M::kKindSlots + 4 * (M::kSlotsPerKind * kind + slot), defaults[kind]);
    }
  }
  for (uint32_t kind = 0; kind < kKinds; ++kind) StoreU32(base, manager + M::kKindCounts + 4 * kind, 0);
  kit::StoreU8(base, manager + M::kFlag264, 0);
  ctx.r3.u64 = manager;
}

KIT_GUEST_DEFINE_DESTRUCTOR(InputManager) {
  const uint32_t manager = ctx.r3.u32;
  StoreU32(base, manager, M::kVtableAddress);
  const uint32_t devices = manager + M::kDevices;
  for (uint32_t i = 0; i < LoadU32(base, devices + PtrArray::kCount); ++i) {
    DestroyDevice(ctx, base, LoadU32(base, LoadU32(base, devices + PtrArray::kData) + 4 * i));
  }
  for (uint32_t kind = 0; kind < kKinds; ++kind) {
    DestroyDevice(ctx, base, LoadU32(base, manager + M::kDefaultDevices + 4 * kind));
  }
  kit::Call(ctx, base, Heap::Free_address, LoadU32(base, devices + PtrArray::kData));
  kit::Call(ctx, base, Manager::Destruct_address, manager);
  ctx.r3.u64 = manager;
}

KIT_GUEST_DEFINE(InputManager::Destroy) { RunDeletingDestructor(ctx, base, M::Destruct_address); }

}  // namespace veskara::guest
