#include "input_devices/input_device.h"

#include <algorithm>
#include <cstring>

#include "heap/heap.h"
#include "lists/owned_arrays.h"
#include "managers/handle_table.h"
#include "strings/string.h"
#include "strings/string_array.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using D = InputDevice;

namespace {

void Zero(uint8_t* base, uint32_t address, uint32_t size) { std::memset(kit::HostAddress(base, address), 0, size); }
void Copy(uint8_t* base, uint32_t to, uint32_t from, uint32_t size) {
  std::memmove(kit::HostAddress(base, to), kit::HostAddress(base, from), size);
}

// Replaces a binding block with a copy of `count` entries of a table; the count is stored.
void ReplaceBlock(kit::PPCContext& ctx, uint8_t* base, uint32_t device, uint32_t count_field, uint32_t block_field,
                  uint32_t count, uint32_t table) {
  StoreU32(base, device + count_field, count);
  kit::Call(ctx, base, Heap::Free_address, LoadU32(base, device + block_field));
  const uint32_t bytes = count > 0x1FFFFFFF ? 0xFFFFFFFF : count * D::kBindingSize;
  const uint32_t block = kit::CallU32(ctx, base, Heap::Alloc_address, bytes, 0u);
  StoreU32(base, device + block_field, block);
  if (block != 0) Copy(base, block, table, count * D::kBindingSize);
}

uint32_t ConstructBase(kit::PPCContext& ctx, uint8_t* base, uint32_t device, uint32_t kind, uint32_t vtable) {
  kit::Call(ctx, base, D::Construct_address, device);
  StoreU32(base, device, vtable);
  StoreU32(base, device + D::kKind, kind);
  return device;
}

}  // namespace

KIT_GUEST_DEFINE_CONSTRUCTOR(InputDevice) {
  const uint32_t device = ctx.r3.u32;
  StoreU32(base, device, D::kVtableAddress);
  kit::Call(ctx, base, StringArray::Init_address, device + D::kButtonNames, 0u, -1);
  kit::Call(ctx, base, StringArray::Init_address, device + D::kAxisNames, 0u, -1);
  StoreU32(base, device + D::kButtons, 0);
  StoreU32(base, device + D::kButtons2, 0);
  StoreU32(base, device + D::kReleased, 0);
  Zero(base, device + D::kState, D::kStateSize);
  StoreU32(base, device + D::kName, 0);
  kit::StoreU8(base, device + D::kFlag, 0);
  for (const uint32_t field : {D::kButtonCount, D::kButtonBindings, D::kAxisCount, D::kAxisBindings, D::kEventCount}) {
    StoreU32(base, device + field, 0);
  }
  ctx.r3.u64 = device;
}

KIT_GUEST_DEFINE_DESTRUCTOR(InputDevice) {
  const uint32_t device = ctx.r3.u32;
  StoreU32(base, device, D::kVtableAddress);
  for (const uint32_t field : {D::kButtonBindings, D::kAxisBindings}) {
    kit::Call(ctx, base, Heap::Free_address, LoadU32(base, device + field));
    StoreU32(base, device + field, 0);
  }
  kit::Call(ctx, base, String::Release_address, device + D::kName);
  kit::Call(ctx, base, StringArray::Destroy_address, device + D::kAxisNames);
  kit::Call(ctx, base, StringArray::Destroy_address, device + D::kButtonNames);
  ctx.r3.u64 = device;
}

KIT_GUEST_DEFINE_CONSTRUCTOR(KeyInputDevice) {
  const uint32_t device = ConstructBase(ctx, base, ctx.r3.u32, KeyInputDevice::kKind, KeyInputDevice::kVtableAddress);
  Zero(base, device + KeyInputDevice::kCharTable, KeyInputDevice::kSize - KeyInputDevice::kCharTable);
  ctx.r3.u64 = device;
}

KIT_GUEST_DEFINE_CONSTRUCTOR(PadInputDevice) {
  ctx.r3.u64 = ConstructBase(ctx, base, ctx.r3.u32, PadInputDevice::kKind, PadInputDevice::kVtableAddress);
}

KIT_GUEST_DEFINE(InputDevice::ResetState) {
  const uint32_t device = ctx.r3.u32;
  StoreU32(base, device + D::kButtons, 0);
  StoreU32(base, device + D::kButtons2, 0);
  StoreU32(base, device + D::kReleased, 0);
  Zero(base, device + D::kState, D::kStateSize);
}

KIT_GUEST_DEFINE(InputDevice::ClearEventRecords) { StoreU32(base, ctx.r3.u32 + D::kEventCount, 0); }

KIT_GUEST_DEFINE(InputDevice::FindButtonBinding) {
  const uint32_t device = ctx.r3.u32;
  const uint32_t value = ctx.r4.u32;
  const uint32_t block = LoadU32(base, device + D::kButtonBindings);
  uint32_t found = 0;
  if (block != 0) {
    for (uint32_t i = 0; i < LoadU32(base, device + D::kButtonCount); ++i) {
      if (LoadU32(base, block + D::kBindingSize * i + 4) == value) {
        found = block + D::kBindingSize * i;
        break;
      }
    }
  }
  ctx.r3.u64 = found;
}

KIT_GUEST_DEFINE(InputDevice::SetBindings) {
  const uint32_t device = ctx.r3.u32;
  const uint32_t button_count = std::min(ctx.r4.u32, LoadU32(base, device + D::kButtonNames + StringArray::kCount));
  const uint32_t buttons = ctx.r5.u32;
  const uint32_t axis_count = std::min(ctx.r6.u32, LoadU32(base, device + D::kAxisNames + StringArray::kCount));
  const uint32_t axes = ctx.r7.u32;
  StoreU32(base, device + D::kAxisCount, axis_count);
  ReplaceBlock(ctx, base, device, D::kButtonCount, D::kButtonBindings, button_count, buttons);
  ReplaceBlock(ctx, base, device, D::kAxisCount, D::kAxisBindings, axis_count, axes);
}

KIT_GUEST_DEFINE(InputDevice::SetEventRecords) {
  const uint32_t device = ctx.r3.u32;
  const uint32_t count = std::min(ctx.r4.u32, D::kMaxEvents);
  const uint32_t records = ctx.r5.u32;
  StoreU32(base, device + D::kEventCount, count);
  constexpr uint32_t kCode = 0, kKindField = 4, kParameter = 8, kLinked = 12;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t slot = device + D::kEvents + D::kEventSize * i;
    Copy(base, slot, records + D::kEventSize * i, D::kEventSize);
    const uint32_t kind = LoadU32(base, slot + kKindField);
    if (kind != 6 && kind != 9) continue;
    const uint32_t code = LoadU32(base, slot + kCode);
    for (uint32_t j = 0; j < i; ++j) {
      if (LoadU32(base, device + D::kEvents + D::kEventSize * j + kLinked) != code) continue;
      StoreU32(base, slot + kKindField, kind == 9 ? 1 : 0);
      StoreU32(base, slot + kParameter, LoadU32(base, D::kLinkedParameterAddress));
      StoreU32(base, slot + kLinked, 0);
      break;
    }
  }
}

KIT_GUEST_DEFINE(InputDevice::PollButtons) {
  const uint32_t device = ctx.r3.u32;
  StoreU32(base, device + D::kButtons, 0);
  if (LoadU32(base, device + D::kButtonBindings) != 0) {
    for (uint32_t i = 0; i < LoadU32(base, device + D::kButtonCount); ++i) {
      const uint32_t entry = LoadU32(base, device + D::kButtonBindings) + D::kBindingSize * i;
      const uint32_t code = LoadU32(base, entry);
      const uint32_t mask = LoadU32(base, entry + 4);
      if ((kit::CallVirtual(ctx, base, device, D::kSlotQuery, code) & 0xFF) == 1) {
        StoreU32(base, device + D::kButtons, LoadU32(base, device + D::kButtons) | mask);
      }
    }
  }
  StoreU32(base, device + D::kReleased, ~LoadU32(base, device + D::kButtons));
  StoreU32(base, device + D::kButtons2, 0);
}

KIT_GUEST_DEFINE(InputDevice::AddDefaultButtons) {
  static constexpr uint32_t kNames[] = {0x8200E378, 0x8200E374, 0x8200E370, 0x8200E36C, 0x82007130, 0x82007118,
                                        0x82007128, 0x82007120, 0x8200E364, 0x82007110, 0x82007108, 0x82055D90,
                                        0x8200E35C, 0x8200E354, 0x8200E34C, 0x8200E344};
  const uint32_t device = ctx.r3.u32;
  kit::GuestFrame frame(ctx, base, 8);
  const uint32_t name = frame.Local(0);
  for (const uint32_t text : kNames) {
    kit::Call(ctx, base, String::ConstructFromCStr_address, name, text);
    kit::Call(ctx, base, StringArray::Append_address, device + D::kButtonNames, name);
    kit::Call(ctx, base, String::Release_address, name);
  }
  constexpr uint32_t kDefaultCount = 14;
  kit::CallVirtual(ctx, base, device, D::kSlotSetBindings, kDefaultCount, D::kDefaultBindingsAddress, 0u, 0u);
}

// --- The key device ------------------------------------------------------------------------------

using K = KeyInputDevice;

KIT_GUEST_DEFINE(KeyInputDevice::AddListener) {
  const uint32_t device = ctx.r3.u32;
  const uint32_t node = ctx.r4.u32;
  if (node == 0) return;
  StoreU32(base, node + K::kListenerNext, LoadU32(base, device + K::kListeners));
  StoreU32(base, device + K::kListeners, node);
}

KIT_GUEST_DEFINE(KeyInputDevice::NotifyListeners) {
  const auto [device, code, state, third] = kit::Args<uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  for (uint32_t node = LoadU32(base, device + K::kListeners); node != 0;
       node = LoadU32(base, node + K::kListenerNext)) {
    const uint32_t first = kit::LoadU16(base, node + K::kListenerFirst);
    const uint32_t last = kit::LoadU16(base, node + K::kListenerLast);
    if (first <= code && code <= last) kit::CallVirtual(ctx, base, node, 0, code, state, third);
  }
}

KIT_GUEST_DEFINE(KeyInputDevice::KeyDown) {
  const uint32_t device = ctx.r3.u32;
  const uint32_t code = ctx.r4.u32 & 0xFF;
  if (kit::LoadU8(base, device + K::kPreviousStates + code) != 1) {
    kit::Call(ctx, base, K::NotifyListeners_address, device, code, 1u, device);
  }
  kit::StoreU8(base, device + K::kPreviousStates + code, kit::LoadU8(base, device + K::kCurrentStates + code));
  kit::StoreU8(base, device + K::kCurrentStates + code, 1);
}

KIT_GUEST_DEFINE(KeyInputDevice::GetKeyChar) {
  const uint32_t device = ctx.r3.u32;
  const uint32_t code = ctx.r4.u32 & 0xFF;
  const bool shift = ctx.r5.u8 != 0;
  const uint32_t table = LoadU32(base, device + K::kCharTable);
  ctx.r3.u64 = table == 0 ? 0 : kit::LoadU8(base, table + 8 * code + (shift ? 5 : 4));
}

KIT_GUEST_DEFINE(KeyInputDevice::GetKeyEntry) {
  const uint32_t device = ctx.r3.u32;
  const uint32_t index = ctx.r4.u32;
  const bool present = index < LoadU32(base, device + K::kKeyCount) && LoadU32(base, device + D::kButtonBindings) != 0;
  ctx.r3.u64 = present ? LoadU32(base, device + K::kKeyTable) + 8 * index : 0;
}

namespace {

// Fills a 256-entry map of 8-byte entries indexed by code from `count` entries {code, ...};
// codes from 256 on are ignored and a later entry of one code replaces an earlier one. The map
// block is made on first use; without one nothing is filled.
void FillCodeMap(kit::PPCContext& ctx, uint8_t* base, uint32_t device, uint32_t map_field, uint32_t count,
                 uint32_t entries) {
  constexpr uint32_t kTableBytes = 8 * K::kCharEntries;
  uint32_t table = LoadU32(base, device + map_field);
  if (table == 0) {
    table = kit::CallU32(ctx, base, Heap::Alloc_address, kTableBytes, 0u);
    StoreU32(base, device + map_field, table);
    if (table == 0) return;
  }
  Zero(base, table, kTableBytes);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t entry = entries + 8 * i;
    const uint32_t code = LoadU32(base, entry);
    if (code < K::kCharEntries) Copy(base, table + 8 * code, entry, 8);
  }
}

}  // namespace

KIT_GUEST_DEFINE(KeyInputDevice::SetCharMap) {
  const uint32_t device = ctx.r3.u32;
  const uint32_t count = ctx.r4.u32 & 0xFFFF;  // the console counted the entries in 16 bits
  const uint32_t entries = ctx.r5.u32;
  FillCodeMap(ctx, base, device, K::kCharTable, count, entries);
  // Without a table every character reads as 0 and the count stays.
  if (LoadU32(base, device + K::kCharTable) != 0) StoreU32(base, device + K::kCharCount, K::kCharEntries);
}

KIT_GUEST_DEFINE(KeyInputDevice::SetKeyMap) {
  const uint32_t device = ctx.r3.u32;
  const uint32_t count = ctx.r4.u32;
  const uint32_t pairs = ctx.r5.u32;
  StoreU32(base, device + K::kKeyCount, K::kCharEntries);
  FillCodeMap(ctx, base, device, K::kKeyTable, count, pairs);
}

KIT_GUEST_DEFINE(KeyInputDevice::ReleaseKey) {
  const uint32_t device = ctx.r3.u32;
  const uint32_t code = ctx.r4.u32 & 0xFF;
  if (kit::LoadU8(base, device + K::kPreviousStates + code) != 0) {
    kit::Call(ctx, base, K::NotifyListeners_address, device, code, 0u, device);
  }
  kit::StoreU8(base, device + K::kPreviousStates + code, kit::LoadU8(base, device + K::kCurrentStates + code));
  kit::StoreU8(base, device + K::kCurrentStates + code, 0);
}

KIT_GUEST_DEFINE(Keyboard::PublishKeyStates) {
  const uint32_t keyboard = ctx.r3.u32;
  for (uint32_t i = 0; i < Keyboard::kPublicationCount; ++i) {
    const uint32_t pair = Keyboard::kPublicationTableAddress + 8 * i;
    const uint32_t code = LoadU32(base, pair);
    const uint32_t slot = LoadU32(base, pair + 4);
    const uint32_t state = kit::CallVirtualU32(ctx, base, keyboard, Keyboard::kSlotGetKeyState, code) & 0xFF;
    StoreU32(base, Keyboard::kKeyArrayAddress + 4 * slot, state);
  }
}

KIT_GUEST_DEFINE(KeyInputDevice::SetDefaultCharMap) {
  const uint32_t device = ctx.r3.u32;
  kit::CallVirtual(ctx, base, device, K::kSlotSetCharMap, K::kDefaultCharCount, K::kDefaultCharsAddress);
}

// --- The input manager ---------------------------------------------------------------------------

using M = InputManager;

KIT_GUEST_DEFINE(InputManager::AddDevice) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t device = ctx.r4.u32;
  const uint32_t devices = manager + M::kDevices;
  const uint32_t count = LoadU32(base, devices + PtrArray::kCount);
  if (LoadU32(base, devices + PtrArray::kCapacity) < count + 1) {
    kit::Call(ctx, base, PtrArrayOps::Grow_address, devices, count + 1);
  }
  if (LoadU32(base, devices + PtrArray::kCapacity) >= count + 1) {
    StoreU32(base, LoadU32(base, devices + PtrArray::kData) + 4 * count, device);
    StoreU32(base, devices + PtrArray::kCount, count + 1);
  }
  for (const uint32_t slot : {2u, 4u, 3u}) kit::CallVirtual(ctx, base, device, slot);
  const uint32_t kind = LoadU32(base, device + D::kKind);
  if (kind < 1 || kind > 3) return;
  const uint32_t counter = manager + M::kKindCounts + 4 * (kind - 1);
  const uint32_t n = LoadU32(base, counter);
  if (n < M::kSlotsPerKind) StoreU32(base, manager + M::kKindSlots + 32 * (kind - 1) + 4 * n, device);
  StoreU32(base, counter, n + 1);
}

KIT_GUEST_DEFINE(InputManager::UpdateDevices) {
  const uint32_t manager = ctx.r3.u32;
  const int32_t count = static_cast<int32_t>(LoadU32(base, manager + M::kDevices + PtrArray::kCount));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t device = LoadU32(base, LoadU32(base, manager + M::kDevices + PtrArray::kData) + 4 * i);
    kit::CallVirtual(ctx, base, device, M::kSlotUpdate);
  }
}

}  // namespace veskara::guest
