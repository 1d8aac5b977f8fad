// The matrix-list manager: adding and removing lists with its callbacks, the keyed kind
// objects it makes at initialisation, its destruction, and the kind classes' creators.

#include "script_glue/matrix_list_manager.h"

#include "engine_objects/class_accessors.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/managed_creators.h"
#include "engine_objects/pooled_class.h"
#include "engine_objects/ref_counting.h"
#include "heap/chunk_pool.h"
#include "heap/heap.h"
#include "managers/manager.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using G = MatrixListManager;

namespace {

// Calls a callback with a temporary reference slot holding the object; the callback owns the
// reference added for it.
void NotifyWithReference(kit::PPCContext& ctx, uint8_t* base, uint32_t callback, uint32_t object) {
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t slot = frame.Local(0);
  StoreU32(base, slot, object);
  if (object != 0) AddRef(base, object);
  kit::Call(ctx, base, callback, slot);
}

constexpr uint32_t kSlotSetName = 9;

}  // namespace

KIT_GUEST_DEFINE(MatrixListManager::Add) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t object = LoadU32(base, ctx.r4.u32);
  kit::Call(ctx, base, Manager::PrependMember_address, manager, object);
  const uint32_t callback = LoadU32(base, manager + G::kAddCallback);
  if (callback != 0) NotifyWithReference(ctx, base, callback, object);
}

KIT_GUEST_DEFINE(MatrixListManager::Remove) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t object = ctx.r4.u32;
  const uint32_t callback = LoadU32(base, manager + G::kRemoveCallback);
  if (callback != 0) NotifyWithReference(ctx, base, callback, object);
  kit::Call(ctx, base, Manager::RemoveMember_address, manager, object);
}

KIT_GUEST_DEFINE(MatrixListManager::Initialise) {
  const uint32_t manager = ctx.r3.u32;
  struct Kind {
    uint32_t vtable, id, name;
  };
  static constexpr Kind kKinds[] = {
      {MatrixListKindA::kVtableAddress, MatrixListKindA::kId, MatrixListKindA::kNameAddress},
      {MatrixListKindB::kVtableAddress, MatrixListKindB::kId, MatrixListKindB::kNameAddress},
      {MatrixListKindC::kVtableAddress, MatrixListKindC::kId, MatrixListKindC::kNameAddress},
  };
  for (const Kind& kind : kKinds) {
    const uint32_t object = kit::CallU32(ctx, base, Heap::Alloc_address, ManagedObject::kSize, 0u);
    if (object == 0) continue;  // without memory the kind is missing; looking it up finds nothing
    kit::Call(ctx, base, ManagedObject::Construct_address, object);
    StoreU32(base, object, kind.vtable);
    kit::CallVirtual(ctx, base, object, kSlotSetName, kind.id, kind.name, 0u);
    kit::Call(ctx, base, Manager::Add_address, manager, object);
  }
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(MatrixListManager::Destroy) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  StoreU32(base, manager, G::kVtableAddress);
  kit::Call(ctx, base, Manager::Destruct_address, manager);
  if (flags & 1) kit::Call(ctx, base, Heap::Free_address, manager);
  ctx.r3.u64 = manager;
}

namespace {
template <uint32_t kVtable>
void NewKind(kit::PPCContext& ctx, uint8_t* base) {
  CreateOnHeap(ctx, base, ManagedObject::kSize, &ConstructManaged<kVtable>);
}
constexpr PooledClass PoolOf48(kit::GuestGlobal<uint32_t> guard, kit::GuestGlobal<uint32_t> pool) {
  return PooledClass{guard, pool, 8, ChunkPool48::Alloc_address, ChunkPool48::Free_address};
}
}  // namespace

KIT_GUEST_BIND(MatrixListKind::New_address, &NewKind<MatrixListKind::kVtableAddress>, "MatrixListKind::New");
KIT_GUEST_BIND(MatrixListKindA::New_address, &NewKind<MatrixListKindA::kVtableAddress>, "MatrixListKindA::New");
KIT_GUEST_BIND(MatrixListKindB::New_address, &NewKind<MatrixListKindB::kVtableAddress>, "MatrixListKindB::New");
KIT_GUEST_BIND(MatrixListKindC::New_address, &NewKind<MatrixListKindC::kVtableAddress>, "MatrixListKindC::New");

#define VESKARA_POOLED_KIND(Class)                                                            \
  KIT_GUEST_DEFINE(Class::PoolCreate) {                                                      \
    static constexpr PooledClass kPool = PoolOf48(Class::kPoolGuard, Class::kPool);           \
    PooledClassFunction(ctx, base, kPool, &ConstructManaged<Class::kVtableAddress>);         \
  }
VESKARA_POOLED_KIND(MatrixListKind)
VESKARA_POOLED_KIND(MatrixListKindA)
VESKARA_POOLED_KIND(MatrixListKindB)
VESKARA_POOLED_KIND(MatrixListKindC)
VESKARA_POOLED_KIND(Category8Object)
#undef VESKARA_POOLED_KIND

// The five rows of class records: (type descriptor, class record, static word).
using R = MatrixListClassRecords;
#define VESKARA_CLASS_ROW(Row, Type, Record, Static)                                                   \
  KIT_GUEST_BIND(R::Row##GetType_address, &ReturnConstant<Type>, "MatrixListClassRecords::" #Row "GetType"); \
  KIT_GUEST_BIND(R::Row##GetClassInfo_address, &ReturnConstant<Record>,                               \
                 "MatrixListClassRecords::" #Row "GetClassInfo");                                      \
  KIT_GUEST_BIND(R::Row##GetStaticWord_address, &ReturnWordAt<Static>,                                 \
                 "MatrixListClassRecords::" #Row "GetStaticWord");                                     \
  KIT_GUEST_BIND(R::Row##GetClassWord_address, &ReturnWordAt<Record>, "MatrixListClassRecords::" #Row "GetClassWord")
VESKARA_CLASS_ROW(Row1, 0x82013478, 0x8255BB38, 0x82644F4C);
VESKARA_CLASS_ROW(Row2, 0x82013488, 0x8255BB60, 0x82644F50);
VESKARA_CLASS_ROW(Row3, 0x82013498, 0x8255BB88, 0x82644F54);
VESKARA_CLASS_ROW(Row4, 0x820134A8, 0x8255BBB0, 0x82644F58);
VESKARA_CLASS_ROW(Row5, 0x820134B8, 0x8255BBD8, 0x82644F5C);
#undef VESKARA_CLASS_ROW

}  // namespace veskara::guest
