// The matrix-list classes: construction and destruction, copying a shared description into the
// object's own lists, creation for a source's description, heap and pool creators and the
// classes' small virtual methods.

#include "engine_base/spatial_object.h"
#include "engine_objects/class_accessors.h"
#include "engine_objects/class_info.h"
#include "engine_objects/engine_object.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/managed_creators.h"
#include "engine_objects/pooled_class.h"
#include "engine_objects/ref_counting.h"
#include "heap/chunk_pool.h"
#include "heap/heap.h"
#include "lists/owned_arrays.h"
#include "managers/manager.h"
#include "resource_manager/ref_vector.h"
#include "script_glue/matrix_list.h"
#include "script_glue/matrix_list_manager.h"
#include "script_glue/record_vectors.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using M = MatrixList;
using C = MatrixListC;

namespace {

// A record vector {vtable, capacity, step, count, data} with nothing in it.
void EmptyRecordVector(uint8_t* base, uint32_t vector) {
  StoreU32(base, vector, M::kRecordVectorVtableAddress);
  for (uint32_t w = 4; w < 20; w += 4) StoreU32(base, vector + w, 0);
}

// Stores the record vector's vtable again and frees its data.
void ReleaseRecordVector(kit::PPCContext& ctx, uint8_t* base, uint32_t vector) {
  StoreU32(base, vector, M::kRecordVectorVtableAddress);
  const uint32_t data = LoadU32(base, vector + RefPtrVector::kData);
  if (data != 0) kit::Call(ctx, base, Heap::Free_address, data);
  StoreU32(base, vector + RefPtrVector::kData, 0);
}

void StoreVtables(uint8_t* base, uint32_t object, uint32_t primary, uint32_t second) {
  StoreU32(base, object, primary);
  StoreU32(base, object + M::kSecondBase, second);
}

uint32_t LinkTarget(const uint8_t* base, uint32_t link) {
  const uint32_t offset = LoadU32(base, link);
  return offset != 0 ? link + offset : 0;
}

void CopyWords(uint8_t* base, uint32_t to, uint32_t from, uint32_t bytes) {
  for (uint32_t i = 0; i < bytes; i += 4) StoreU32(base, to + i, LoadU32(base, from + i));
}

// Copies `count` records of `size` bytes from a description's array into a record vector,
// no more than the vector holds.
void CopyRecords(uint8_t* base, uint32_t vector, uint32_t from, uint32_t count, uint32_t size) {
  const uint32_t held = LoadU32(base, vector + RefPtrVector::kCount);
  const uint32_t data = LoadU32(base, vector + RefPtrVector::kData);
  if (from == 0 || data == 0) return;
  for (uint32_t i = 0; i < count && i < held; ++i) CopyWords(base, data + size * i, from + size * i, size);
}


// Slots 9 and 6 of a new object: its initialisation with the caller's two values, then the
// question whether it is ready.
bool Initialise(kit::PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t source, uint32_t first,
                uint32_t second) {
  kit::Call(ctx, base, ManagedObject::SetSource_address, object, source);
  kit::CallVirtual(ctx, base, object, M::kSlotSetName, first, second, 0u);
  return kit::CallVirtualBool(ctx, base, object, M::kSlotInitialise);
}

}  // namespace

KIT_GUEST_DEFINE_CONSTRUCTOR(MatrixList) {
  const uint32_t object = ctx.r3.u32;
  kit::Call(ctx, base, SpatialObject::Construct_address, object);
  StoreVtables(base, object, M::kVtableAddress, M::kSecondVtableAddress);
  EmptyRecordVector(base, object + M::kEntryVector);
  const uint32_t refs = object + M::kRefs;
  StoreU32(base, refs, RefPtrVector::kBaseVtableAddress);
  StoreU32(base, refs + RefPtrVector::kCapacity, 0);
  StoreU32(base, refs + RefPtrVector::kGrowthStep, M::kRefsGrowthStep);
  StoreU32(base, refs + RefPtrVector::kCount, 0);
  StoreU32(base, refs + RefPtrVector::kData, 0);
  kit::StoreU8(base, object + M::kShared, 0);
  kit::StoreU8(base, object + M::kByte513, 0);
  kit::StoreU16(base, object + M::kScriptValue, 0);
  for (uint32_t w = 0; w < M::kVectorsSize; w += 4) StoreU32(base, object + M::kVectorA + w, 0);
  kit::StoreU16(base, object + M::kKind, 0);
  kit::StoreU8(base, object + M::kFlags, 0);
  for (uint32_t word : {M::kWord580, M::kWord584, M::kWord588}) StoreU32(base, object + word, 0);
  StoreU32(base, object + M::kState, LoadU32(base, object + M::kState) | M::kStateHandleMirrored);
  kit::Call(ctx, base, EngineObject::SyncHandleState_address, object);
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE_CONSTRUCTOR(MatrixListA) {
  const uint32_t object = ctx.r3.u32;
  kit::Call(ctx, base, M::Construct_address, object);
  StoreVtables(base, object, MatrixListA::kVtableAddress, M::kSecondVtableAddress);
  kit::StoreU16(base, object + M::kKind, 0);
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE_CONSTRUCTOR(MatrixListB) {
  const uint32_t object = ctx.r3.u32;
  kit::Call(ctx, base, M::Construct_address, object);
  StoreVtables(base, object, MatrixListB::kVtableAddress, M::kSecondVtableAddress);
  kit::StoreU16(base, object + M::kKind, 0);
  kit::StoreU8(base, object + M::kFlags, M::kFlagB);
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE_CONSTRUCTOR(MatrixListC) {
  const uint32_t object = ctx.r3.u32;
  kit::Call(ctx, base, M::Construct_address, object);
  StoreVtables(base, object, C::kVtableAddress, C::kSecondVtableAddress);
  EmptyRecordVector(base, object + C::kPairs);
  const uint32_t pointers = object + C::kPointers;
  StoreU32(base, pointers + PtrArray::kCapacity, 0);
  StoreU32(base, pointers + PtrArray::kGrowthStep, C::kPointersGrowthStep);
  StoreU32(base, pointers + PtrArray::kCount, 0);
  StoreU32(base, pointers + PtrArray::kData, 0);
  kit::StoreU16(base, object + M::kKind, M::kKindC);
  ctx.r3.u64 = object;
}

namespace {
// What every matrix list's destruction ends with: its references, its entries, the base.
void DestroyListPart(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  kit::Call(ctx, base, RefPtrVector::Destruct_address, object + M::kRefs);
  ReleaseRecordVector(ctx, base, object + M::kEntryVector);
  kit::Call(ctx, base, SpatialObject::Destruct_address, object);
}
}  // namespace

KIT_GUEST_DEFINE(MatrixList::Destroy) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  DestroyListPart(ctx, base, object);
  if (flags & 1) kit::Call(ctx, base, Heap::Free_address, object);
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE_DESTRUCTOR(MatrixListC) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t pointers = LoadU32(base, object + C::kPointers + PtrArray::kData);
  if (pointers != 0) kit::Call(ctx, base, Heap::Free_address, pointers);
  ReleaseRecordVector(ctx, base, object + C::kPairs);
  DestroyListPart(ctx, base, object);
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE(MatrixListC::Destroy) { RunDeletingDestructor(ctx, base, C::Destruct_address); }

KIT_GUEST_DEFINE(MatrixList::CopyFromDescription) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t description = ctx.r4.u32;
  if (description == 0) return;
  kit::StoreU8(base, object + M::kShared, 0);
  const uint32_t count = LoadU32(base, description + M::kDescEntryCount);
  kit::Call(ctx, base, MatrixListEntryVector::Resize_address, object + M::kEntryVector, count, 0xFFFFFFFFu);
  CopyRecords(base, object + M::kEntryVector, LinkTarget(base, description + M::kDescEntries), count,
              M::kEntrySize);
  kit::Call(ctx, base, RefPtrVector::Resize_address, object + M::kRefs, 0u, 0xFFFFFFFFu);
  CopyWords(base, object + M::kVectorA, description, M::kVectorsSize);
  kit::StoreU16(base, object + M::kKind, kit::LoadU16(base, description + M::kDescKind));
  kit::StoreU8(base, object + M::kFlags, kit::LoadU8(base, description + M::kDescFlags));
}

KIT_GUEST_DEFINE(MatrixListC::CopyFromDescription) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t description = ctx.r4.u32;
  kit::Call(ctx, base, M::CopyFromDescription_address, object, description);
  if (description == 0) return;
  const uint32_t count = LoadU32(base, description + M::kDescPairCount);
  kit::Call(ctx, base, MatrixListPairVector::Resize_address, object + C::kPairs, count, 0xFFFFFFFFu);
  CopyRecords(base, object + C::kPairs, LinkTarget(base, description + M::kDescPairs), count, M::kPairSize);
}

KIT_GUEST_DEFINE(MatrixList::CreateForSource) {
  const auto [out, source, first, argument, second] =
      kit::Args<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  const uint32_t block = source != 0 ? LoadU32(base, source + M::kSourceBlock) : 0;
  uint32_t record = 0;
  if (block != 0) {
    const uint32_t kind = kit::LoadU16(base, block + M::kDescriptionKind);
    if (kind == M::kKindC) {
      record = C::kClassInfoAddress;
    } else if (kind == 0) {
      const bool b = (kit::LoadU8(base, block + M::kDescriptionFlags) & M::kFlagB) != 0;
      record = b ? MatrixListB::kClassInfoAddress : MatrixListA::kClassInfoAddress;
    }
  }
  if (record == 0) {
    StoreU32(base, out, 0);
    ctx.r3.u64 = out;
    return;
  }
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t local = frame.Local(0);
  StoreU32(base, local, 0);
  const uint32_t object = kit::CallU32(ctx, base, ClassInfo::CreateInstance_address, source, record, argument);
  kit::Call(ctx, base, RefPtr::Assign_address, local, object);
  if (LoadU32(base, local) != 0) {
    if (Initialise(ctx, base, object, source, first, second)) {
      kit::Call(ctx, base, MatrixListManager::Add_address, MatrixListManager::kAddress, local);
    } else {
      kit::Call(ctx, base, RefPtr::Assign_address, local, 0u);
    }
  }
  const uint32_t made = LoadU32(base, local);
  StoreU32(base, out, made);
  if (made != 0) AddRef(base, made);
  ReleaseSlot(ctx, base, local);
  ctx.r3.u64 = out;
}

namespace {
// The fixed-class creators: the object joins the manager that the source's slot 3 names.
void CreateOfClass(kit::PPCContext& ctx, uint8_t* base, uint32_t record) {
  const auto [out, source, first, argument, second] =
      kit::Args<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  const uint32_t object = kit::CallU32(ctx, base, ClassInfo::CreateInstance_address, source, record, argument);
  StoreU32(base, out, object);
  ctx.r3.u64 = out;
  if (object == 0) return;  // nothing was made: nothing to initialise
  AddRef(base, object);
  if (Initialise(ctx, base, object, source, first, second)) {
    const uint32_t manager = kit::CallVirtualU32(ctx, base, source, M::kSlotManager);
    kit::Call(ctx, base, Manager::PrependMember_address, manager, object);
  } else {
    ReleaseSlot(ctx, base, out);
  }
  ctx.r3.u64 = out;
}

template <uint32_t kSize, uint32_t kConstructor>
void New(kit::PPCContext& ctx, uint8_t* base) {
  CreateOnHeap(ctx, base, kSize, &ConstructThroughTable<kConstructor>);
}

constexpr PooledClass PoolOf(kit::GuestGlobal<uint32_t> guard, kit::GuestGlobal<uint32_t> pool, bool large) {
  return PooledClass{guard, pool, 8, large ? ChunkPool672::Alloc_address : ChunkPool624::Alloc_address,
                     large ? ChunkPool672::Free_address : ChunkPool624::Free_address};
}
}  // namespace

KIT_GUEST_DEFINE(MatrixListA::Create) { CreateOfClass(ctx, base, MatrixListA::kClassInfoAddress); }
KIT_GUEST_DEFINE(MatrixListB::Create) { CreateOfClass(ctx, base, MatrixListB::kClassInfoAddress); }
KIT_GUEST_DEFINE(MatrixListC::Create) { CreateOfClass(ctx, base, C::kClassInfoAddress); }

KIT_GUEST_BIND(M::New_address, (&New<M::kSize, M::Construct_address>), "MatrixList::New");
KIT_GUEST_BIND(MatrixListA::New_address, (&New<M::kSize, MatrixListA::Construct_address>), "MatrixListA::New");
KIT_GUEST_BIND(MatrixListB::New_address, (&New<M::kSize, MatrixListB::Construct_address>), "MatrixListB::New");
KIT_GUEST_BIND(C::New_address, (&New<C::kSize, C::Construct_address>), "MatrixListC::New");

KIT_GUEST_DEFINE(MatrixList::PoolCreate) {
  static constexpr PooledClass kPool = PoolOf(M::kPoolGuard, M::kPool, false);
  PooledClassFunction(ctx, base, kPool, &ConstructThroughTable<M::Construct_address>);
}
KIT_GUEST_DEFINE(MatrixListA::PoolCreate) {
  static constexpr PooledClass kPool = PoolOf(MatrixListA::kPoolGuard, MatrixListA::kPool, false);
  PooledClassFunction(ctx, base, kPool, &ConstructThroughTable<MatrixListA::Construct_address>);
}
KIT_GUEST_DEFINE(MatrixListB::PoolCreate) {
  static constexpr PooledClass kPool = PoolOf(MatrixListB::kPoolGuard, MatrixListB::kPool, false);
  PooledClassFunction(ctx, base, kPool, &ConstructThroughTable<MatrixListB::Construct_address>);
}
KIT_GUEST_DEFINE(MatrixListC::PoolCreate) {
  static constexpr PooledClass kPool = PoolOf(C::kPoolGuard, C::kPool, true);
  PooledClassFunction(ctx, base, kPool, &ConstructThroughTable<C::Construct_address>);
}

KIT_GUEST_BIND(M::DestroyFromSecondBase_address, (&ContinueFromSecondaryBase<108, M::Destroy_address>),
               "MatrixList::DestroyFromSecondBase");
KIT_GUEST_BIND(C::DestroyFromSecondBase_address, (&ContinueFromSecondaryBase<108, C::Destroy_address>),
               "MatrixListC::DestroyFromSecondBase");

VESKARA_BIND_CLASS_RECORDS(MatrixList);
VESKARA_BIND_CLASS_RECORDS(MatrixListA);
VESKARA_BIND_CLASS_RECORDS(MatrixListB);
VESKARA_BIND_CLASS_RECORDS(MatrixListC);

}  // namespace veskara::guest
