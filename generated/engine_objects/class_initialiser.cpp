#include "engine_objects/class_initialiser.h"

#include "heap/heap.h"
#include "lists/owned_arrays.h"
#include "managers/handle_table.h"
#include "managers/manager.h"
#include "xlib/crt/crt.h"
#include "veskara_pch.h"

namespace veskara::guest {

void RunClassInitialiser(kit::PPCContext& ctx, uint8_t* base, const ClassInitialiser& init) {
  const uint32_t previous = kit::CallU32(ctx, base, Heap::SwapAllocTag_address, Heap::kRecordAddress, init.class_info);
  kit::StoreU32(base, init.saved_tag, previous);
  HandleTable::kCurrentBindingTable.Set(base, init.binding_table);
  kit::Call(ctx, base, init.register_members);
  kit::Call(ctx, base, Crt::Atexit_address, init.exit_stub);
}

void RunClassExitStub(kit::PPCContext& ctx, uint8_t* base, uint32_t binding_table) {
  kit::Call(ctx, base, PtrArray::DeleteAll_address, binding_table);
}

// The manager base class's initialiser and its exit stub.
KIT_GUEST_DEFINE(InitManagerClass) {
  RunClassInitialiser(ctx, base, {Manager::kClassInfoAddress, Manager::kBindingTableAddress, Manager::kSavedTagAddress,
                                  Manager::RegisterBindings_address, ExitManagerClass_address});
}
KIT_GUEST_DEFINE(ExitManagerClass) { RunClassExitStub(ctx, base, Manager::kBindingTableAddress); }

}  // namespace veskara::guest
