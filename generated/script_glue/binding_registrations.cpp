// Property records of the trail-group manager and the matrix lists, appended to the binding
// table of the class being registered.

#include "script_glue/binding_registrations.h"

#include "engine_objects/binding_records.h"
#include "managers/handle_table.h"
#include "renderer_base/renderer_settings.h"
#include "veskara_pch.h"
#include "world_queries/world_queries.h"

namespace veskara::guest {

using T = BindingRecordValueTypes;

KIT_GUEST_DEFINE(BindingRecordAdders::AddHalfRecord) { AddWideBindingRecord(ctx, base, T::kHalfVtableAddress); }
KIT_GUEST_DEFINE(BindingTable::AddByteRecord) { AddWideBindingRecord(ctx, base, T::kByteVtableAddress); }

namespace {

// One property of kind 1: the accessors' addresses in the high words of their 64-bit values.
void RegisterProperty(kit::PPCContext& ctx, uint8_t* base, uint32_t adder, uint32_t name, uint32_t type_word,
                      uint32_t getter, uint32_t setter) {
  constexpr uint32_t kKind = 1;
  kit::Call(ctx, base, adder, HandleTable::kCurrentBindingTable.Get(base), name, uint64_t{getter} << 32,
            uint64_t{setter} << 32, kKind, type_word, uint64_t{0});
}

}  // namespace

KIT_GUEST_DEFINE(TrailGroupManager::RegisterBindings) {
  RegisterProperty(ctx, base, BindingTable::AddByteRecord_address, TrailGroupManager::kBoundNameAddress,
                   TrailGroupManager::kBoundTypeAddress, GetByte128_address, SetByte128_address);
}

KIT_GUEST_DEFINE(MatrixList::RegisterBindings) {
  RegisterProperty(ctx, base, BindingRecordAdders::AddHalfRecord_address, MatrixList::kValueNameAddress, 0,
                   MatrixList::GetScriptValue_address, MatrixList::SetScriptValue_address);
}

KIT_GUEST_DEFINE(MatrixListA::RegisterBindings) {
  RegisterProperty(ctx, base, BindingTable::AddByteRecord_address, MatrixList::kFlagNameAddress, 0,
                   MatrixList::GetScriptFlag_address, MatrixList::SetScriptFlag_address);
}

}  // namespace veskara::guest
