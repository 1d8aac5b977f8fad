#include "save_storage/save_storage.h"

#include <algorithm>
#include <cstring>

#include "engine_base/profile_manager.h"
#include "engine_base/storage_base.h"
#include "engine_objects/engine_object.h"
#include "heap/heap.h"
#include "kit/system/xam/content_devices.h"
#include "lists/owned_arrays.h"
#include "save_games/save_game.h"
#include "strings/string.h"
#include "veskara_pch.h"
#include "xlib/crt/crt.h"
#include "xlib/xapi/xapi.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::LoadU8;
using kit::StoreU32;
using kit::StoreU8;
using S = SaveStorage;

namespace {

// The device query: 0 when the device answers, 1167 when it is not connected, else its error.
uint32_t QueryDevice(kit::PPCContext& ctx, uint8_t* base, uint32_t device, uint32_t record) {
  return static_cast<uint32_t>(kit::CallHost(ctx, base, &kit::system::xam::XamContentGetDeviceData, device, record));
}

bool DeviceConnected(kit::PPCContext& ctx, uint8_t* base, uint32_t device) {
  if (device == 0) return false;
  kit::GuestFrame frame(ctx, base, kit::system::xam::DeviceData::kSize);
  return QueryDevice(ctx, base, device, frame.Local(0)) != kit::system::xam::kErrorDeviceNotConnected;
}

// The companion object, created through slot 3 of the factory when there is none yet.
uint32_t Companion(kit::PPCContext& ctx, uint8_t* base, uint32_t storage) {
  uint32_t companion = LoadU32(base, storage + S::kCompanion);
  if (companion == 0) {
    constexpr uint32_t kSlotMake = 3;
    companion = kit::CallVirtualU32(ctx, base, LoadU32(base, storage + S::kFactory), kSlotMake);
    StoreU32(base, storage + S::kCompanion, companion);
  }
  return companion;
}

// Makes sure the companion exists and marks it idle.
void ReadyCompanion(kit::PPCContext& ctx, uint8_t* base, uint32_t storage) {
  const uint32_t companion = Companion(ctx, base, storage);
  if (companion != 0) StoreU8(base, companion + S::kCompanionBusy, 0);
}

void DropHeld(kit::PPCContext& ctx, uint8_t* base, uint32_t storage) {
  kit::Call(ctx, base, S::ReplaceHeldObject_address, storage, 0u);
}

void DestroyObject(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  if (object != 0) kit::CallVirtual(ctx, base, object, EngineObject::kSlotDestroy, 1u);
}

void Start(uint8_t* base, uint32_t storage, uint32_t operation, uint32_t follow_up) {
  StoreU32(base, storage + S::kFollowUp, follow_up);
  StoreU32(base, storage + S::kProgress, 0);
  StoreU32(base, storage + S::kOperation, operation);
}

// Steps 1 to 4 of starting a save or load; false when the user is signed out.
bool TakeUser(kit::PPCContext& ctx, uint8_t* base, uint32_t storage, uint32_t slot, uint32_t first, uint32_t second) {
  kit::Call(ctx, base, ProfileManager::Refresh_address, ProfileManager::kInstanceAddress);
  if (LoadU32(base, slot + S::kSlotRecordState) == 0xFFFFFFFF) {
    StoreU32(base, storage + S::kState, 10);
    return false;
  }
  StoreU32(base, storage + S::kFirstParameter, first);
  StoreU32(base, storage + S::kSaveSize, second);
  StoreU32(base, storage + S::kState, 2);
  if (LoadU32(base, storage + S::kUserSlot) != slot) DropHeld(ctx, base, storage);
  StoreU32(base, storage + S::kUserSlot, slot);
  StoreU8(base, storage + S::kDeviceLost, 0);
  return true;
}

}  // namespace

KIT_GUEST_DEFINE(Storage::IsDeviceConnected) { ctx.r3.u64 = DeviceConnected(ctx, base, ctx.r4.u32); }

KIT_GUEST_DEFINE(SaveStorage::HasRoom) {
  const uint32_t storage = ctx.r3.u32;
  const uint32_t device = ctx.r4.u32;
  ctx.r3.u64 = 0;
  if (device == 0) return;
  kit::GuestFrame frame(ctx, base, kit::system::xam::DeviceData::kSize);
  const uint32_t record = frame.Local(0);
  if (QueryDevice(ctx, base, device, record) != 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint64_t size = std::max(LoadU32(base, storage + S::kSaveSize), S::kMinimumSaveSize);
  const uint64_t space = kit::Call(ctx, base, Xapi::ContentCalculateSize_address, size, 1u);
  ctx.r3.u64 = space < kit::LoadU64(base, record + kit::system::xam::DeviceData::kFreeBytes);
}

KIT_GUEST_DEFINE(SaveStorage::SetState) {
  const uint32_t storage = ctx.r3.u32;
  const uint32_t state = ctx.r4.u32;
  if (state < 10 && ((0x3A8u >> state) & 1)) DropHeld(ctx, base, storage);
  StoreU32(base, storage + S::kState, state);
}

KIT_GUEST_DEFINE(SaveStorage::GetCached) { ctx.r3.u64 = Companion(ctx, base, ctx.r3.u32); }

KIT_GUEST_DEFINE(SaveStorage::SetOperation) {
  const uint32_t storage = ctx.r3.u32;
  const uint32_t operation = ctx.r4.u32;
  StoreU32(base, storage + S::kOperation, operation);
  StoreU32(base, storage + S::kProgress, 0);
  ReadyCompanion(ctx, base, storage);
  if (operation == 0) {
    if (const uint32_t companion = LoadU32(base, storage + S::kCompanion)) {
      DestroyObject(ctx, base, companion);
      StoreU32(base, storage + S::kCompanion, 0);
    }
  }
}

KIT_GUEST_DEFINE(SaveStorage::BeginSave) {
  const auto [storage, slot, first, second] = kit::Args<uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  const uint32_t name = ctx.r7.u32;  // the String passed by value: its slot
  const uint32_t mode = ctx.r8.u8;
  if (TakeUser(ctx, base, storage, slot, first, second)) {
    if (LoadU8(base, storage + S::kDropOnSave) != 0) {
      StoreU8(base, storage + S::kDeviceLatch, 0);
      DropHeld(ctx, base, storage);
    }
    const bool fresh = mode == 0 || (mode == 1 && LoadU32(base, storage + S::kHeld) == 0);
    if (fresh) {
      Start(base, storage, S::kEnumerate, S::kWrite);
    } else {
      Start(base, storage, S::kWrite, S::kEnumerate);
    }
    ReadyCompanion(ctx, base, storage);
    kit::Call(ctx, base, String::AssignShared_address, storage + S::kContentName, name);
  }
  kit::Call(ctx, base, String::Release_address, name);
}

KIT_GUEST_DEFINE(SaveStorage::BeginLoad) {
  const auto [storage, slot, first, second] = kit::Args<uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  const uint32_t mode = ctx.r7.u8;
  if (!TakeUser(ctx, base, storage, slot, first, second)) return;
  const bool fresh = mode == 0 || (mode == 1 && LoadU32(base, storage + S::kHeld) == 0);
  constexpr uint32_t kSecondOperation = 2;
  if (fresh) {
    Start(base, storage, S::kEnumerate, S::kRead);
  } else {
    Start(base, storage, S::kRead, kSecondOperation);
  }
  ReadyCompanion(ctx, base, storage);
}

KIT_GUEST_DEFINE(SaveStorage::RunRequest) {
  static constexpr uint32_t kHandlers[] = {
      SaveGame::EnumerateContent_address, SaveGame::HandleRequest2_address,  SaveGame::Write_address,
      SaveGame::Read_address,             SaveGame::HandleRequest5_address,  SaveGame::HandleRequest6_address,
      SaveGame::HandleRequest7_address,   SaveGame::HandleRequest8_address,  SaveGame::HandleRequest9_address,
      SaveGame::HandleRequest10_address,  SaveGame::HandleRequest11_address, SaveGame::HandleRequest12_address};
  const uint32_t request = LoadU32(base, ctx.r3.u32 + S::kOperation);
  if (request < 1 || request > 12) return;
  kit::detail::Resolve(base, kHandlers[request - 1])(ctx, base);  // the handler runs on the storage
}

KIT_GUEST_DEFINE(SaveStorage::BeginRequests) {
  const uint32_t storage = ctx.r3.u32;
  constexpr uint32_t kFirstFollowUp = 5;
  StoreU32(base, storage + S::kFollowUp, kFirstFollowUp);
  StoreU32(base, storage + S::kState, 2);
  StoreU32(base, storage + S::kOperation, S::kEnumerate);
  StoreU32(base, storage + S::kProgress, 0);
  ReadyCompanion(ctx, base, storage);
}

KIT_GUEST_DEFINE(SaveStorage::Update) {
  const uint32_t storage = ctx.r3.u32;
  kit::Call(ctx, base, S::RunRequest_address, storage);
  if (const uint32_t companion = LoadU32(base, storage + S::kCompanion)) {
    constexpr uint32_t kSlotStep = 3;
    kit::CallVirtual(ctx, base, companion, kSlotStep);
  }
}

KIT_GUEST_DEFINE(SaveStorage::ClearSlots) {
  const uint32_t storage = ctx.r3.u32;
  const uint32_t data = LoadU32(base, storage + S::kSlotData);
  const uint32_t count = std::min(LoadU32(base, storage + S::kSlots + PtrArray::kCount), S::kSlotCount);
  for (uint32_t i = 0; i < count; ++i) {
    DestroyObject(ctx, base, LoadU32(base, data + 4 * i));
    StoreU32(base, data + 4 * i, 0);
  }
}

KIT_GUEST_DEFINE_CONSTRUCTOR(SaveStorage) {
  const uint32_t storage = ctx.r3.u32;
  kit::Call(ctx, base, StorageBase::Construct_address, storage);
  StoreU32(base, storage + S::kListener, S::kListenerBaseVtableAddress);
  StoreU32(base, storage + S::kListenerWord, 0xFFFFFFFF);
  StoreU32(base, storage, S::kVtableAddress);
  StoreU32(base, storage + S::kListener, S::kListenerVtableAddress);
  const uint32_t slots = storage + S::kSlots;
  StoreU32(base, slots + PtrArray::kCapacity, 0);
  StoreU32(base, slots + PtrArray::kGrowthStep, 4);
  StoreU32(base, slots + PtrArray::kCount, 0);
  StoreU32(base, slots + PtrArray::kData, 0);
  const uint32_t data = kit::CallU32(ctx, base, Heap::Realloc_address, 0u, 4 * S::kSlotCount);
  if (data != 0) {
    std::memset(kit::HostAddress(base, data), 0, 4 * S::kSlotCount);
    StoreU32(base, slots + PtrArray::kData, data);
    StoreU32(base, slots + PtrArray::kCapacity, S::kSlotCount);
    StoreU32(base, slots + PtrArray::kCount, S::kSlotCount);
  }
  StoreU32(base, storage + S::kWord256, 0);
  StoreU8(base, storage + S::kDeviceLost, 0);
  StoreU8(base, storage + S::kDeviceLatch, 0);
  kit::Call(ctx, base, S::ClearSlots_address, storage);
  StoreU32(base, storage + S::kUserSlot, 0);
  StoreU32(base, storage + S::kWord260, 512);
}

KIT_GUEST_DEFINE_DESTRUCTOR(SaveStorage) {
  const uint32_t storage = ctx.r3.u32;
  StoreU32(base, storage, S::kVtableAddress);
  StoreU32(base, storage + S::kListener, S::kListenerVtableAddress);
  DestroyObject(ctx, base, LoadU32(base, storage + S::kHeld));
  StoreU32(base, storage + S::kHeld, 0);
  kit::Call(ctx, base, String::Release_address, storage + S::kWord256);
  kit::Call(ctx, base, Heap::Free_address, LoadU32(base, storage + S::kSlotData));
  StoreU32(base, storage + S::kSlotData, 0);
  StoreU32(base, storage + S::kListener, S::kListenerBaseVtableAddress);
  kit::Call(ctx, base, StorageBase::Destruct_address, storage);
  ctx.r3.u64 = storage;
}

KIT_GUEST_DEFINE(SaveStorage::DeleteThis) {
  const uint32_t storage = ctx.r3.u32;
  const uint32_t flag = ctx.r4.u32;
  kit::Call(ctx, base, S::Destruct_address, storage);
  if (flag & 1) kit::Call(ctx, base, Heap::Free_address, storage);
  ctx.r3.u64 = storage;
}

KIT_GUEST_DEFINE(SaveStorage::DeleteFromListener) {
  ctx.r3.u64 = kit::Call(ctx, base, S::DeleteThis_address, ctx.r3.u32 - S::kListener, ctx.r4.u32);
}

KIT_GUEST_DEFINE(SaveStorage::Initialise) {
  const uint32_t storage = ctx.r3.u32;
  kit::Call(ctx, base, EngineObject::SetName_address, storage, 0xFFFFFFFFu, LoadU32(base, S::kNamePointerAddress), 0u);
  StoreU32(base, storage + S::kFactory, S::kProviderAddress);
  StoreU32(base, storage + S::kFlags, LoadU32(base, storage + S::kFlags) | 0x80);
  if (const uint32_t companion = LoadU32(base, storage + S::kCompanion)) {
    DestroyObject(ctx, base, companion);
    StoreU32(base, storage + S::kCompanion, 0);
  }
  kit::Call(ctx, base, ProfileManager::AddListener_address, S::kListenerListAddress, storage + S::kListener);
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(SaveStorage::GetUserSlotWord) {
  ctx.r3.u64 = LoadU32(base, LoadU32(base, ctx.r3.u32 + S::kUserSlot) + S::kSlotRecordWord);
}

KIT_GUEST_DEFINE(SaveStorage::OnSignInChanged) {
  const uint32_t storage = ctx.r3.u32 - S::kListener;
  const uint32_t slot = ctx.r4.u32;
  const uint32_t operation = LoadU32(base, storage + S::kOperation);
  const bool signed_out_user = slot == LoadU32(base, storage + S::kUserSlot) &&
                               LoadU32(base, slot + S::kSlotRecordState) == 0xFFFFFFFF;
  if (operation != 0 && operation != S::kWrite && operation != S::kRead && signed_out_user) {
    kit::Call(ctx, base, S::SetOperation_address, storage, 0u);
    StoreU32(base, storage + S::kState, 4);
  }
}

KIT_GUEST_DEFINE(SaveStorage::OnDeviceChanged) {
  const uint32_t storage = ctx.r3.u32 - S::kListener;
  if (LoadU8(base, storage + S::kDeviceLatch) != 0) return;
  const uint32_t held = LoadU32(base, storage + S::kHeld);
  if (held != 0 && LoadU32(base, storage + S::kDevice) != 0) {
    const uint32_t device = LoadU32(base, held + S::kHeldDevice);
    if (device == 0 || !DeviceConnected(ctx, base, device)) {
      StoreU8(base, storage + S::kDeviceLost, 1);
      StoreU8(base, storage + S::kDeviceLatch, 1);
      DropHeld(ctx, base, storage);
      StoreU32(base, storage + S::kWord260, 512);
    }
  }
  const bool latched = LoadU8(base, storage + S::kDeviceLatch) != 0;
  const uint32_t operation = LoadU32(base, storage + S::kOperation);
  if (operation == 1 || operation == 2) {
    const uint32_t device = LoadU32(base, storage + S::kDevice);
    if (device == 0 || !DeviceConnected(ctx, base, device) || latched) {
      const uint32_t progress = LoadU32(base, storage + S::kProgress);
      if (progress == 2 || progress == 3) {
        StoreU8(base, storage + S::kDeviceLost, 1);
      } else {
        StoreU8(base, storage + S::kDeviceLost, 0);
        StoreU32(base, storage + S::kProgress, 0);
        StoreU32(base, storage + S::kOperation, latched ? 7 : 10);
        ReadyCompanion(ctx, base, storage);
      }
      StoreU32(base, storage + S::kDevice, 0);
    }
  }
  if (latched) StoreU32(base, storage + S::kDevice, 0);
}

KIT_GUEST_DEFINE(SaveStorage::GetDeviceId) { ctx.r3.u64 = LoadU32(base, ctx.r3.u32 + S::kDevice); }
KIT_GUEST_DEFINE(SaveStorage::GetRecord) { ctx.r3.u64 = ctx.r3.u32 + S::kSlots; }

KIT_GUEST_DEFINE(SaveStorage::CompareWords) {
  const uint32_t a = LoadU32(base, ctx.r3.u32);
  const uint32_t b = LoadU32(base, ctx.r4.u32);
  ctx.r3.s64 = a > b ? 1 : a < b ? -1 : 0;
}

KIT_GUEST_DEFINE(SaveStorage::NarrowString) {
  const uint32_t destination = ctx.r3.u32;
  const uint32_t source = ctx.r4.u32;
  // A wide String: 16-bit characters after the same header as the narrow one.
  const uint32_t text = LoadU32(base, source);
  const uint32_t length = text != 0 ? kit::LoadU16(base, text + static_cast<uint32_t>(String::kLength)) : 0;
  if (length == 0) {
    kit::Call(ctx, base, String::Release_address, destination);
    return;
  }
  const uint32_t block = kit::CallU32(ctx, base, Heap::Alloc_address, length + 5, 0u);
  if (block == 0) return;  // no memory: the destination stays as it was
  for (uint32_t i = 0; i < length; ++i) {
    const uint16_t c = kit::LoadU16(base, text + 2 * i);
    StoreU8(base, block + i, c < 0x80 ? static_cast<uint8_t>(c) : '?');
  }
  StoreU8(base, block + length, 0);
  kit::GuestFrame frame(ctx, base, 8);
  const uint32_t built = frame.Local(0);
  kit::Call(ctx, base, String::ConstructFromCStr_address, built, block);
  kit::Call(ctx, base, String::AssignShared_address, destination, built);
  kit::Call(ctx, base, String::Release_address, built);
  kit::Call(ctx, base, Heap::Free_address, block);
}

KIT_GUEST_DEFINE(SaveStorage::NumberFromContentName) {
  const uint32_t name = ctx.r3.u32;
  constexpr uint32_t kNameLength = 42;
  kit::GuestFrame frame(ctx, base, kNameLength + 6);
  const uint32_t buffer = frame.Local(0);
  kit::Call(ctx, base, Crt::Memcpy_address, buffer, name, kNameLength);
  StoreU8(base, buffer + kNameLength, 0);
  const uint32_t match = kit::CallU32(ctx, base, Crt::Strstr_address, buffer, S::kNumberMarkerAddress);
  // A name without the marker has no number: 0, instead of reading at the null match.
  ctx.r3.u64 = match == 0 ? 0 : kit::CallHost(ctx, base, &Crt::Strtol, match + 1, 0u, 10u) & 0xFFFFFFFF;
}

KIT_GUEST_DEFINE(SaveStorage::GetType) { ctx.r3.u64 = S::kTypeDescriptorAddress; }
KIT_GUEST_DEFINE(SaveStorage::GetClassInfo) { ctx.r3.u64 = S::kClassInfoAddress; }
KIT_GUEST_DEFINE(SaveStorage::GetClassWord) { ctx.r3.u64 = S::kClassWord.Get(base); }
KIT_GUEST_DEFINE(SaveStorage::GetClassInfoWord) { ctx.r3.u64 = LoadU32(base, S::kClassInfoAddress); }

KIT_GUEST_DEFINE_DESTRUCTOR(StorageListener) {
  const uint32_t listener = ctx.r3.u32;
  StoreU32(base, listener, SaveStorage::kListenerBaseVtableAddress);
  if (ctx.r4.u32 & 1) kit::Call(ctx, base, Heap::Free_address, listener);
  ctx.r3.u64 = listener;
}

KIT_GUEST_DEFINE(StorageListener::EmptyHandler) {}

}  // namespace veskara::guest
