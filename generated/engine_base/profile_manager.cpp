#include "engine_base/profile_manager.h"

#include "engine_objects/class_accessors.h"
#include "engine_objects/engine_object.h"
#include "engine_objects/ref_counting.h"
#include "heap/heap.h"
#include "kit/system/xam/users.h"
#include "lists/owned_arrays.h"
#include "managers/handle_table.h"
#include "managers/manager.h"
#include "strings/string.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using P = ProfileManager;
namespace xam = kit::system::xam;

uint32_t Record(uint32_t manager, uint32_t index) { return manager + P::kUsers + P::kUserRecordSize * index; }
int32_t StateOf(const uint8_t* base, uint32_t record) { return kit::LoadS32(base, record + P::kUserState); }

// Calls `slot` of every listener interested in `bit`, walking the list as it stands after each call.
template <typename... Args>
void Broadcast(kit::PPCContext& ctx, uint8_t* base, uint32_t manager, uint32_t bit, uint32_t slot, Args... args) {
  for (uint32_t i = 0; i < kit::LoadU32(base, manager + P::kListeners + PtrArray::kCount); ++i) {
    const uint32_t listener = kit::LoadU32(base, kit::LoadU32(base, manager + P::kListeners + PtrArray::kData) + 4 * i);
    if (listener == 0 || !(kit::LoadU32(base, listener + P::kListenerInterest) & bit)) continue;
    kit::CallVirtual(ctx, base, listener, slot, args...);
  }
}

// Releases strings passed by value (their text pointers).
void ReleaseByValue(kit::PPCContext& ctx, uint8_t* base, std::initializer_list<uint32_t> texts) {
  kit::GuestFrame frame(ctx, base, 8);
  for (uint32_t text : texts) {
    kit::StoreU32(base, frame.Local(0), text);
    kit::Call(ctx, base, String::Release_address, frame.Local(0));
  }
}

// Assigns a string passed by value to a slot, sharing its text.
void AssignByValue(kit::PPCContext& ctx, uint8_t* base, uint32_t slot, uint32_t text) {
  kit::GuestFrame frame(ctx, base, 8);
  kit::StoreU32(base, frame.Local(0), text);
  kit::Call(ctx, base, String::AssignShared_address, slot, frame.Local(0));
}

bool OperationRunning(kit::PPCContext& ctx, uint8_t* base, uint32_t manager) {
  return kit::CallVirtualBool(ctx, base, manager, P::kSlotOperationRunning);
}

void StartOperation(kit::PPCContext& ctx, uint8_t* base, uint32_t kind) {
  const uint32_t manager = ctx.r3.u32, record = ctx.r4.u32, argument = ctx.r5.u32;
  if (OperationRunning(ctx, base, manager)) {
    ctx.r3.u64 = 0;
    return;
  }
  kit::Call(ctx, base, P::RefreshUsers_address, P::kInstanceAddress);
  kit::StoreU32(base, manager + P::kResult, 0);
  if (StateOf(base, record) == P::kSignedOut) {
    kit::StoreU32(base, manager + P::kResult, static_cast<uint32_t>(-1));
    ctx.r3.u64 = 0;
    return;
  }
  kit::StoreU32(base, manager + P::kOperationUser, record);
  kit::StoreU32(base, manager + P::kOperationStarted, 0);
  kit::StoreU32(base, manager + P::kOperationKind, kind);
  kit::StoreU32(base, manager + P::kOperationArgument, argument);
  ctx.r3.u64 = 1;
}

}  // namespace

KIT_GUEST_DEFINE_CONSTRUCTOR(ProfileManager) {
  const uint32_t m = ctx.r3.u32;
  kit::Call(ctx, base, Manager::Construct_address, m, 0u);
  kit::StoreU32(base, m, P::kVtableAddress);
  kit::StoreU32(base, m + P::kListeners + PtrArray::kCapacity, 0);
  kit::StoreU32(base, m + P::kListeners + PtrArray::kGrowthStep, P::kListenerStep);
  kit::StoreU32(base, m + P::kListeners + PtrArray::kCount, 0);
  kit::StoreU32(base, m + P::kListeners + PtrArray::kData, 0);
  for (uint32_t i = 0; i < P::kUserCount; ++i) kit::StoreU32(base, Record(m, i) + P::kUserName, 0);
  kit::Call(ctx, base, EngineObject::SetName_address, m, 0xFFFFFFFFu, P::kNameAddress, 0u);
  kit::StoreU32(base, m + P::kResult, 2);
  ctx.r3.u64 = m;
}

KIT_GUEST_DEFINE(ProfileManager::Initialise) {
  const uint32_t m = ctx.r3.u32;
  for (uint32_t i = 0; i < 32; i += 4) kit::StoreU32(base, m + P::kClearedBlock + i, 0);
  const uint32_t listener =
      static_cast<uint32_t>(kit::CallHost(ctx, base, &xam::XamNotifyCreateListener, P::kNotificationAreas));
  kit::StoreU32(base, m + P::kListener, listener);
  kit::Call(ctx, base, P::RefreshUsers_address, m);
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(ProfileManager::Update) {
  const uint32_t m = ctx.r3.u32;
  kit::Call(ctx, base, P::PollNotifications_address, m);
  static constexpr uint32_t kSteps[] = {ProfileOperation::ReadSettings_address, ProfileOperation::WriteSettings_address,
                                        PollSystemNotifications_address, ProfileOperation::ShowMessageBox_address};
  const uint32_t kind = kit::LoadU32(base, m + P::kOperationKind);
  if (kind >= 1 && kind <= 4) kit::Call(ctx, base, kSteps[kind - 1], m);
}

KIT_GUEST_DEFINE(ProfileManager::PollNotifications) {
  const uint32_t m = ctx.r3.u32;
  const uint32_t listener = kit::LoadU32(base, m + P::kListener);
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t id = frame.Local(0), parameter = frame.Local(4);
  auto take = [&](uint32_t wanted) {
    kit::StoreU32(base, parameter, 0);
    return kit::CallHost(ctx, base, &xam::XNotifyGetNext, listener, wanted, id, parameter) != 0;
  };
  const bool sign_in = take(P::kNotifySignIn);
  const bool connection = take(P::kNotifyConnection);
  const bool settings = take(P::kNotifySettings);
  const uint32_t mask = settings ? kit::LoadU32(base, parameter) & 0xFF : 0;
  const bool storage = take(P::kNotifyStorage);
  const bool link = take(P::kNotifyLink);
  // Every sign-in or connection change refreshes the users; none is dropped.
  if (storage || link || sign_in || connection) {
    kit::Call(ctx, base, P::RefreshUsers_address, m);
    const uint32_t record = kit::LoadU32(base, m + P::kOperationUser);
    if (record != 0 && StateOf(base, record) == P::kSignedOut && OperationRunning(ctx, base, m)) {
      kit::StoreU32(base, m + P::kResult, static_cast<uint32_t>(-1));
      kit::StoreU32(base, m + P::kOperationKind, 0);
    }
  }
  if (settings) {
    for (uint32_t i = 0; i < P::kUserCount; ++i) {
      if (mask & (1u << i)) kit::Call(ctx, base, P::NotifySettingsChanged_address, m, Record(m, i), i);
    }
  }
  if (storage) {
    for (uint32_t n = 0; n < P::kStorageDrain && take(P::kNotifyStorage); ++n) {
    }
    kit::Call(ctx, base, P::NotifyStorageChanged_address, m);
  }
}

KIT_GUEST_DEFINE(ProfileManager::StartReadSettings) { StartOperation(ctx, base, 1); }
KIT_GUEST_DEFINE(ProfileManager::StartWriteSettings) { StartOperation(ctx, base, 2); }
KIT_GUEST_DEFINE(ProfileManager::Refresh) { kit::Call(ctx, base, P::RefreshUsers_address, ctx.r3.u32); }

KIT_GUEST_DEFINE(ProfileManager::AddListener) {
  const uint32_t m = ctx.r3.u32, listener = ctx.r4.u32;
  const uint32_t array = m + P::kListeners;
  const uint32_t count = kit::LoadU32(base, array + PtrArray::kCount);
  if (kit::LoadU32(base, array + PtrArray::kCapacity) < count + 1) {
    kit::Call(ctx, base, PtrArrayOps::Grow_address, array, count + 1);
    if (kit::LoadU32(base, array + PtrArray::kCapacity) < count + 1) return;  // no room: not added
  }
  kit::StoreU32(base, kit::LoadU32(base, array + PtrArray::kData) + 4 * count, listener);
  kit::StoreU32(base, array + PtrArray::kCount, count + 1);
}

KIT_GUEST_DEFINE(ProfileManager::LastOperationSucceeded) { ctx.r3.u64 = kit::LoadU32(base, ctx.r3.u32 + P::kResult) == 0; }

KIT_GUEST_DEFINE(ProfileManager::RefreshUsers) {
  const uint32_t m = ctx.r3.u32;
  kit::StoreU32(base, m + P::kSignedIn, 0);
  int32_t before[P::kUserCount];
  for (uint32_t i = 0; i < P::kUserCount; ++i) {
    const uint32_t record = Record(m, i);
    const int32_t old = StateOf(base, record);
    before[i] = old;
    const uint32_t system = static_cast<uint32_t>(kit::CallHost(ctx, base, &xam::XamUserGetSigninState, i));
    if (system == xam::kSignedOut) {
      if (old != P::kSignedOut) {
        kit::StoreU32(base, record + P::kUserState, static_cast<uint32_t>(P::kSignedOut));
        kit::Call(ctx, base, String::AssignCStr_address, record + P::kUserName, P::kSignedOutNameAddress);
        kit::StoreU8(base, m + P::kUserBytes + 8 * i, 0);
      }
    } else if (system == xam::kSignedInLocally || system == xam::kSignedInOnline) {
      const int32_t kept = system == xam::kSignedInLocally ? P::kKeptLocal : P::kKeptOnline;
      if (old != kept) {
        kit::StoreU32(base, record + P::kUserState, static_cast<uint32_t>(kept));
        kit::GuestFrame frame(ctx, base, P::kNameBufferSize);
        kit::StoreU8(base, frame.Local(0), 0);
        kit::CallHost(ctx, base, &xam::XamUserGetName, i, frame.Local(0), P::kNameBufferSize);
        kit::Call(ctx, base, String::AssignCStr_address, record + P::kUserName, frame.Local(0));
      }
      kit::StoreU32(base, m + P::kSignedIn, kit::LoadU32(base, m + P::kSignedIn) + 1);
    }
  }
  for (uint32_t i = 0; i < P::kUserCount; ++i) {
    if (StateOf(base, Record(m, i)) != before[i]) {
      kit::Call(ctx, base, P::NotifySignInChanged_address, m, Record(m, i), static_cast<uint32_t>(before[i]), i);
    }
  }
  ctx.r3.u64 = kit::LoadU32(base, m + P::kSignedIn);
}

KIT_GUEST_DEFINE(ProfileManager::NotifySignInChanged) {
  const uint32_t m = ctx.r3.u32, record = ctx.r4.u32, previous = ctx.r5.u32, index = ctx.r6.u32;
  Broadcast(ctx, base, m, P::kWantsSignIn, 0, record, previous, index);
}
KIT_GUEST_DEFINE(ProfileManager::NotifySettingsChanged) {
  const uint32_t m = ctx.r3.u32, record = ctx.r4.u32, index = ctx.r5.u32;
  Broadcast(ctx, base, m, P::kWantsSettings, 1, record, index);
}
KIT_GUEST_DEFINE(ProfileManager::NotifyStorageChanged) { Broadcast(ctx, base, ctx.r3.u32, P::kWantsStorage, 2); }

KIT_GUEST_DEFINE(ProfileManager::GetUserRecord) { ctx.r3.u64 = Record(ctx.r3.u32, ctx.r4.u32); }

KIT_GUEST_DEFINE(ProfileManager::FirstSignedInUser) {
  const uint32_t m = ctx.r3.u32;
  ctx.r3.s64 = -1;
  for (uint32_t i = 0; i < P::kUserCount; ++i) {
    if (StateOf(base, Record(m, i)) != P::kSignedOut) {
      ctx.r3.s64 = i;
      return;
    }
  }
}

KIT_GUEST_DEFINE(ProfileManager::StartSignIn) {
  const uint32_t m = ctx.r3.u32, lowest = ctx.r4.u32, highest = ctx.r5.u32, a = ctx.r6.u32, b = ctx.r7.u32;
  const uint8_t force = ctx.r8.u8;
  if (OperationRunning(ctx, base, m)) {
    ReleaseByValue(ctx, base, {a, b});
    ctx.r3.u64 = 0;
    return;
  }
  kit::StoreU8(base, m + P::kSignInForce, force);
  kit::StoreU32(base, m + P::kResult, 0);
  const uint32_t signed_in = kit::LoadU32(base, m + P::kSignedIn);
  if (force != 0 || signed_in < lowest || signed_in > highest) {
    AssignByValue(ctx, base, m + P::kSignInTextB, b);
    AssignByValue(ctx, base, m + P::kSignInTextA, a);
    kit::StoreU32(base, m + P::kSignInLowest, lowest);
    kit::StoreU32(base, m + P::kSignInHighest, highest);
    kit::StoreU32(base, m + P::kOperationStarted, 0);
    kit::StoreU32(base, m + P::kOperationKind, 3);
  } else {
    kit::StoreU32(base, m + P::kResult, 1);  // nothing to do
  }
  ReleaseByValue(ctx, base, {a, b});
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(ProfileManager::StartMessageBox) {
  const uint32_t m = ctx.r3.u32, a = ctx.r4.u32, b = ctx.r5.u32;
  const uint32_t w6 = ctx.r6.u32, w7 = ctx.r7.u32, w8 = ctx.r8.u32, w9 = ctx.r9.u32, w10 = ctx.r10.u32;
  kit::StoreU8(base, m + P::kBoxByte, 0);
  AssignByValue(ctx, base, m + P::kBoxTextA, a);
  kit::StoreU32(base, m + P::kBoxWord9, w9);
  kit::StoreU32(base, m + P::kBoxWord10, w10);
  kit::StoreU32(base, m + P::kBoxWord6, w6);
  kit::StoreU32(base, m + P::kBoxWord7, w7);
  AssignByValue(ctx, base, m + P::kBoxTextB, b);
  kit::StoreU32(base, m + P::kBoxWord8, w8);
  kit::StoreU32(base, m + P::kOperationStarted, 0);
  kit::StoreU32(base, m + P::kOperationKind, 4);
  ReleaseByValue(ctx, base, {a, b});
}

KIT_GUEST_DEFINE(ProfileManager::Shutdown) {
  // The network library has nothing to clean up here: the port runs without the console's network.
  kit::Call(ctx, base, Manager::ReleaseAll_address, ctx.r3.u32);
}

KIT_GUEST_DEFINE(ProfileManager::DefaultRequest) {
  ReleaseByValue(ctx, base, {ctx.r6.u32, ctx.r7.u32});
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE_DESTRUCTOR(ProfileManager) {
  const uint32_t m = ctx.r3.u32;
  kit::StoreU32(base, m, P::kVtableAddress);
  for (uint32_t i = P::kUserCount; i-- > 0;) kit::Call(ctx, base, String::Release_address, Record(m, i) + P::kUserName);
  const uint32_t data = kit::LoadU32(base, m + P::kListeners + PtrArray::kData);
  if (data != 0) kit::Call(ctx, base, Heap::Free_address, data);
  kit::Call(ctx, base, Manager::Destruct_address, m);
}

KIT_GUEST_DEFINE(ProfileManager::DeletingDestructor) { RunDeletingDestructor(ctx, base, P::Destruct_address); }

KIT_GUEST_DEFINE_DESTRUCTOR(ProfileManagerInstance) {
  const uint32_t m = ctx.r3.u32;
  kit::StoreU32(base, m, ProfileManagerInstance::kVtableAddress);
  const uint32_t block = kit::LoadU32(base, m + P::kInstanceBlock);
  if (block != 0) kit::Call(ctx, base, Heap::Free_address, block);
  for (uint32_t slot : {P::kBoxTextB, P::kBoxTextA, P::kSignInTextA, P::kSignInTextB}) {
    kit::Call(ctx, base, String::Release_address, m + slot);
  }
  kit::Call(ctx, base, P::Destruct_address, m);
}

KIT_GUEST_DEFINE(ProfileManagerInstance::DeletingDestructor) {
  RunDeletingDestructor(ctx, base, ProfileManagerInstance::Destruct_address);
}

// Small virtual operations of the two classes.
KIT_GUEST_BIND(0x823480C0, &ReturnConstant<4>, "ProfileManager::OperationCount");
KIT_GUEST_BIND(0x82348268, &ReturnConstant<0x820108B8>, "ProfileManager::GetType");
KIT_GUEST_BIND(0x82348278, &ReturnConstant<0x82559CE4>, "ProfileManager::GetClassInfo");
KIT_GUEST_BIND(0x82348298, &ReturnWordAt<0x82559CE4>, "ProfileManager::GetClassInfoWord");
KIT_GUEST_BIND(0x82348288, &ReturnWordAt<0x82643190>, "ProfileManager::GetClassWord");
KIT_GUEST_BIND(0x82348120, &ReturnConstant<0x82010A04>, "ProfileManagerInstance::GetType");
KIT_GUEST_BIND(0x82348130, &ReturnConstant<0x82559D0C>, "ProfileManagerInstance::GetClassInfo");
KIT_GUEST_BIND(0x82348190, &ReturnWordAt<0x82559D0C>, "ProfileManagerInstance::GetClassInfoWord");
KIT_GUEST_BIND(0x82348140, &ReturnWordAt<0x826432EC>, "ProfileManagerInstance::GetClassWord");

}  // namespace veskara::guest
