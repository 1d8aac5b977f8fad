// Class-identity accessors of this group of engine classes and a plain managed class.

#include "engine_objects/class_accessors.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/ref_counting.h"
#include "heap/heap.h"
#include "units/plain_classes.h"
#include "veskara_pch.h"

namespace veskara::guest {

KIT_GUEST_BIND(0x82321B30, &ReturnConstant<0x8200E280>, "InputManager::GetType");
KIT_GUEST_BIND(0x82321B40, &ReturnConstant<0x82559748>, "InputManager::GetClassInfo");
KIT_GUEST_BIND(0x82321B50, &ReturnWordAt<0x8263F5D0>, "InputManager::GetClassStatic");
KIT_GUEST_BIND(0x82321B60, &ReturnWordAt<0x82559748>, "InputManager::GetClassInfoWord");
KIT_GUEST_BIND(0x82322318, &ReturnConstant<0x8200E45C>, "UnitClasses::GetTypeB");
KIT_GUEST_BIND(0x82322328, &ReturnConstant<0x825597A4>, "UnitClasses::GetClassInfoB");
KIT_GUEST_BIND(0x82322338, &ReturnWordAt<0x8263F6E8>, "UnitClasses::GetClassStaticB");
KIT_GUEST_BIND(0x823224B0, &ReturnWordAt<0x825597A4>, "UnitClasses::GetClassInfoWordB");
// The member value type the unit object's registration names.
KIT_GUEST_BIND(0x823224E0, &ReturnConstant<0x8200E524>, "UnitClasses::GetMemberValueType");
KIT_GUEST_BIND(0x82322CB8, &ReturnConstant<0x8200E46C>, "UnitObject::GetType");
KIT_GUEST_BIND(0x82322CC8, &ReturnConstant<0x825597CC>, "UnitObject::GetClassInfo");
KIT_GUEST_BIND(0x82322CD8, &ReturnWordAt<0x8263F6EC>, "UnitObject::GetClassStatic");
KIT_GUEST_BIND(0x82322CF0, &ReturnWordAt<0x825597CC>, "UnitObject::GetClassInfoWord");
KIT_GUEST_BIND(0x82322FE0, &ReturnConstant<0x8200E44C>, "UnitScheduler::GetType");
KIT_GUEST_BIND(0x82322FF0, &ReturnConstant<0x8255977C>, "UnitScheduler::GetClassInfo");
KIT_GUEST_BIND(0x82323000, &ReturnWordAt<0x8263F6E4>, "UnitScheduler::GetClassStatic");
KIT_GUEST_BIND(0x82323010, &ReturnWordAt<0x8255977C>, "UnitScheduler::GetClassInfoWord");

KIT_GUEST_DEFINE(PlainManagedObject::Create) {
  const uint32_t object = kit::CallU32(ctx, base, Heap::Alloc_address, ManagedObject::kSize, 0u);
  if (object != 0) {
    kit::Call(ctx, base, ManagedObject::Construct_address, object);
    kit::StoreU32(base, object, PlainManagedObject::kVtableAddress);
  }
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE(PlainManagedObject::DeletingDestructor) {
  kit::StoreU32(base, ctx.r3.u32, PlainManagedObject::kVtableAddress);
  RunDeletingDestructor(ctx, base, ManagedObject::Destruct_address);
}

KIT_GUEST_DEFINE(PlainManagedObject::GetWord152) { ctx.r3.u64 = kit::LoadU32(base, ctx.r3.u32 + 152); }
KIT_GUEST_DEFINE(PlainManagedObject::Empty) {}

}  // namespace veskara::guest
