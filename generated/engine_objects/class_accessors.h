#pragma once
// The one-line class-identity accessors every engine class answers through its vtable: a
// constant (a type descriptor or class record address) or the current content of a word.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

template <uint32_t kValue>
void ReturnConstant(kit::PPCContext& ctx, uint8_t*) {
  ctx.r3.u64 = kValue;
}

template <uint32_t kAddress>
void ReturnWordAt(kit::PPCContext& ctx, uint8_t* base) {
  ctx.r3.u64 = kit::LoadU32(base, kAddress);
}

template <uint32_t kOffset>
void ReturnWordAtOffset(kit::PPCContext& ctx, uint8_t* base) {
  ctx.r3.u64 = kit::LoadU32(base, ctx.r3.u32 + kOffset);
}

// The entry of a secondary base at `kOffset`: moves r3 back to the whole object and continues in
// the primary routine with every other register as it came.
template <uint32_t kOffset, uint32_t kPrimary>
void ContinueFromSecondaryBase(kit::PPCContext& ctx, uint8_t* base) {
  ctx.r3.u64 = ctx.r3.u32 - kOffset;
  kit::Call(ctx, base, kPrimary);
}

}  // namespace veskara::guest

// Binds a class's four class-record getters: GetType and GetClassInfo answer its type descriptor
// and class record, GetStaticWord the word at its static address, GetClassWord the class
// record's first word. The struct names kTypeDescriptorAddress, kClassInfoAddress and
// kStaticWordAddress.
#define VESKARA_BIND_CLASS_RECORDS(Class)                                                                 \
  KIT_GUEST_BIND(Class::GetType_address, &::veskara::guest::ReturnConstant<Class::kTypeDescriptorAddress>, \
                 #Class "::GetType");                                                                      \
  KIT_GUEST_BIND(Class::GetClassInfo_address, &::veskara::guest::ReturnConstant<Class::kClassInfoAddress>, \
                 #Class "::GetClassInfo");                                                                 \
  KIT_GUEST_BIND(Class::GetStaticWord_address, &::veskara::guest::ReturnWordAt<Class::kStaticWordAddress>, \
                 #Class "::GetStaticWord");                                                                \
  KIT_GUEST_BIND(Class::GetClassWord_address, &::veskara::guest::ReturnWordAt<Class::kClassInfoAddress>,   \
                 #Class "::GetClassWord")
