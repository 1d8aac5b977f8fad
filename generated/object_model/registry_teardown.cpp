// The registry's destruction with its override list, and the class records of its source file.

#include "engine_objects/class_accessors.h"
#include "engine_objects/ref_counting.h"
#include "heap/heap.h"
#include "managers/manager.h"
#include "object_model/game_managers.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using L = OverrideNodeList;

namespace {

// Every node leaves the list: its links are cleared; the list's first word is kept.
void UnlinkNodes(uint8_t* base, uint32_t list) {
  StoreU32(base, list, L::kVtableAddress);
  for (uint32_t node = LoadU32(base, list + L::kFirstNode); node != 0;) {
    const uint32_t next = LoadU32(base, node + L::kNodeNext);
    StoreU32(base, node + L::kNodeWord16, 0);
    StoreU32(base, node + L::kNodeWord24, 0);
    StoreU32(base, node + L::kNodeNext, 0);
    node = next;
  }
}

}  // namespace

KIT_GUEST_DEFINE_DESTRUCTOR(Registry) {
  const uint32_t registry = ctx.r3.u32;
  StoreU32(base, registry, Registry::kVtableAddress);
  UnlinkNodes(base, registry + Registry::kOverrideList);
  StoreU32(base, registry, GameManagerBase::kVtableAddress);
  kit::Call(ctx, base, Manager::Destruct_address, registry);
  ctx.r3.u64 = registry;
}

KIT_GUEST_DEFINE(Registry::Destroy) { RunDeletingDestructor(ctx, base, Registry::Destruct_address); }

KIT_GUEST_DEFINE(OverrideNodeList::Destroy) {
  const uint32_t list = ctx.r3.u32;
  UnlinkNodes(base, list);
  if (ctx.r4.u32 & 1) kit::Call(ctx, base, Heap::Free_address, list);
  ctx.r3.u64 = list;
}

#define VESKARA_RECORD_GETTERS(Class, Type, Record, A, B, C)                                          \
  KIT_GUEST_BIND(Class::GetType_address, &ReturnConstant<Type>, #Class "::GetType");                   \
  KIT_GUEST_BIND(Class::GetClassInfo_address, &ReturnConstant<Record>, #Class "::GetClassInfo");       \
  KIT_GUEST_BIND(Class::GetClassInfoHead_address, &ReturnWordAt<Record>, #Class "::GetClassInfoHead"); \
  KIT_GUEST_BIND(Class::GetStaticWordA_address, &ReturnWordAt<A>, #Class "::GetStaticWordA");          \
  KIT_GUEST_BIND(Class::GetStaticWordB_address, &ReturnWordAt<B>, #Class "::GetStaticWordB");          \
  KIT_GUEST_BIND(Class::GetStaticWordC_address, &ReturnWordAt<C>, #Class "::GetStaticWordC")
VESKARA_RECORD_GETTERS(Registry, Registry::kTypeDescriptorAddress, Registry::kClassInfoAddress, 0x826AB6C0,
                       0x826AB6C4, 0x826AB6BC);
VESKARA_RECORD_GETTERS(ClassRecordB, ClassRecordB::kTypeDescriptorAddress, ClassRecordB::kClassInfoAddress,
                       0x826ABB24, 0x826ABB28, 0x826ABB20);
#undef VESKARA_RECORD_GETTERS
KIT_GUEST_BIND(LoneTypeA::GetType_address, &ReturnConstant<0x8202E660>, "LoneTypeA::GetType");
KIT_GUEST_BIND(LoneTypeB::GetType_address, &ReturnConstant<0x82010B38>, "LoneTypeB::GetType");

}  // namespace veskara::guest
