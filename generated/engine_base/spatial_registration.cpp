// What the positioned object shows to the binding system: its 24 property records in the
// default binding table and its three script methods.
#include "engine_base/script_helpers.h"
#include "engine_base/spatial_object.h"
#include "engine_base/spatial_registration.h"
#include "engine_objects/binding_records.h"
#include "managers/handle_table.h"
#include "menu_framework/script_invoke.h"
#include "renderer_base/renderer_settings.h"
#include "script_manager/script_manager.h"
#include "veskara_pch.h"
#include "xlib/crt/crt.h"

namespace veskara::guest {
namespace {

using S = SpatialObject;
using R = SpatialRegistration;

// A member-function record {function, this-adjustment 0} as the adders take it.
constexpr uint64_t Member(uint32_t function) { return uint64_t{function} << 32; }

// The adder shape of this file's two value kinds.
void AddRecord(kit::PPCContext& ctx, uint8_t* base, uint32_t record_type) {
  const uint32_t table = ctx.r3.u32, name = ctx.r4.u32;
  const uint64_t reader = ctx.r5.u64, writer = ctx.r6.u64;
  const uint32_t flag = ctx.r7.u32, aux = ctx.r8.u32;
  const uint64_t third = ctx.r9.u64;
  const uint32_t record = NewBindingRecord(ctx, base, table);
  if (record != 0) WriteWideBindingRecord(base, record, {record_type, name, flag, aux, reader, writer, third});
}

struct Property {
  uint32_t adder, name;
  uint32_t reader, writer, third;
  uint32_t flag, aux;
};

// A text made of the shared name text and one more text, in a 256-byte static buffer.
void Compose(kit::PPCContext& ctx, uint8_t* base, uint32_t buffer, uint32_t tail) {
  const uint32_t head = kit::CallU32(ctx, base, GetSharedNameText_address);
  kit::Call(ctx, base, Crt::StrcpyS_address, buffer, R::kComposedSize, head);
  kit::CallHost(ctx, base, &Crt::StrcatS, buffer, R::kComposedSize, tail);
}

}  // namespace

KIT_GUEST_DEFINE(BindingTable::AddMatrixRecord) { AddRecord(ctx, base, R::kMatrixRecordType); }
KIT_GUEST_DEFINE(BindingTable::AddByteMemberRecord) { AddRecord(ctx, base, R::kByteRecordType); }

KIT_GUEST_DEFINE(SpatialObject::RegisterProperties) {
  using A = BindingRecordAdders;
  const uint32_t table = R::kDefaultTable.Get(base);
  kit::Call(ctx, base, BindingTable::AddMatrixRecord_address, table, 0x82055228u, Member(S::GetTransform_address),
            Member(S::SetTransform_address), 1u, 0u, uint64_t{0});
  Compose(ctx, base, R::kComposedCountAAddress, 0x82010884);
  Compose(ctx, base, R::kComposedCountBAddress, 0x82010874);
  const uint32_t half = A::AddHalfRecord_address, word = A::AddWordRecord_address;
  const uint32_t vector = R::AddVectorRecord_address, byte = BindingTable::AddByteMemberRecord_address;
  const uint32_t matrix = BindingTable::AddMatrixRecord_address, yes_no = BindingTable::AddByteRecord_address;
  const uint32_t vector2 = A::AddValue16Record_address, real = A::AddFloatRecord_address;
  const Property properties[] = {
      {half, 0x8201085C, S::GetFlagsA_address, S::SetFlagsA_address, S::GetFlagsTextA_address, 1, 0},
      {half, 0x82010840, S::GetNumberA_address, S::SetNumberA_address, S::GetFlagsTextA_address, 1, 0},
      {word, 0x82010830, S::GetCountA_address, S::SetCountA_address, 0, 1, R::kComposedCountAAddress},
      {vector, 0x820107F8, R::ReadVectorAt352_address, S::SetFactorsA_address, 0, 1, 0x82010810},
      {byte, 0x820107BC, S::GetSwitchA2_address, S::SetSwitchA2_address, 0, 1, 0x820107D4},
      {matrix, 0x820107AC, R::AddressOfMember128_address, 0, 0, 0, 0x82010874},
      {half, 0x82010794, S::GetFlagsB_address, 0, S::GetFlagsTextB_address, 0, 0},
      {word, 0x82010780, S::GetCountB_address, 0, 0, 1, R::kComposedCountBAddress},
      {vector, 0x82010754, R::ReadVectorAt400_address, 0, 0, 0, 0x8201076C},
      {byte, 0x82010720, S::GetSwitchB2_address, 0, 0, 0, 0x82010738},
      {yes_no, 0x82010714, S::HasLinkedBody_address, 0, 0, 0, 0},
      {yes_no, 0x82010704, S::IsBodyEnabled_address, S::SetBodyEnabled_address, S::GetBodyText1_address, 1, 0},
      {vector2, 0x820106F0, S::GetBodyVectorA_address, S::SetBodyVectorA_address, S::GetBodyText1_address, 1, 0},
      {vector2, 0x820106D4, S::GetBodyVectorB_address, S::SetBodyVectorB_address, S::GetBodyText1_address, 1, 0},
      {real, 0x820106C4, S::GetBodyMass_address, S::SetBodyMass_address, S::GetBodyText3_address, 1, 0x82010504},
      {real, 0x8201069C, S::GetBodyFloat632_address, S::SetBodyFloat632_address, S::GetBodyText2_address, 1, 0x820104F8},
      {real, 0x82010678, S::GetBodyFloat636_address, S::SetBodyFloat636_address, S::GetBodyText2_address, 1, 0x820104F8},
      {real, 0x82010654, S::GetBodyFloat640_address, S::SetBodyFloat640_address, S::GetBodyText2_address, 1, 0x820104F8},
      {real, 0x8201063C, S::GetBodyFloat624_address, S::SetBodyFloat624_address, S::GetBodyText2_address, 1, 0x820104F8},
      {real, 0x82010624, S::GetBodyFloat628_address, S::SetBodyFloat628_address, S::GetBodyText2_address, 1, 0x820104F8},
      {real, 0x8201060C, S::GetBodyScale_address, S::SetBodyScale_address, S::GetBodyText2_address, 1, 0x820104F8},
      {real, 0x820105F0, S::GetBodyFloat672_address, S::SetBodyFloat672_address, S::GetBodyText2_address, 1, 0x820104F8},
      {real, 0x820105DC, S::GetBodyFloat620_address, S::SetBodyFloat620_address, S::GetBodyText2_address, 1, 0x820104F8},
  };
  for (const Property& p : properties) {
    auto member = [](uint32_t f) { return f ? Member(f) : uint64_t{0}; };
    kit::Call(ctx, base, p.adder, table, p.name, member(p.reader), member(p.writer), p.flag, p.aux, member(p.third));
  }
  const struct {
    uint32_t method, name;
  } methods[] = {{S::RotateLocal_address, 0x820105D4}, {S::TranslateLocal_address, 0x820105CC},
                 {S::ScaleLocal_address, 0x82056170}};
  for (const auto& m : methods) {
    const uint32_t entry = kit::CallU32(ctx, base, ScriptBindingListB::NewEntry_address);
    if (entry == 0) continue;  // no room for the entry: the method stays unannounced
    kit::GuestFrame frame(ctx, base, 8);
    kit::StoreU64(base, frame.Local(0), Member(m.method));
    kit::Call(ctx, base, Crt::Memcpy_address, kit::LoadU32(base, entry + ScriptBindingList::kRecordSlot), frame.Local(0), 8u);
    kit::StoreU32(base, entry + ScriptBindingList::kRecordClass, R::kTypeDescriptorAddress);
    kit::StoreU32(base, entry + ScriptBindingList::kRecordFunction, S::ScriptCall3_address);
    kit::Call(ctx, base, Crt::StrncpyS_address, entry + ScriptBindingList::kRecordName, R::kNameRoom, m.name, R::kNameRoom);
  }
}

KIT_GUEST_DEFINE(SpatialObject::ScriptCall3) {
  kit::Call(ctx, base, SetScriptState_address, ctx.r3.u32);
  const uint32_t method = kit::CallU32(ctx, base, ScriptGetUpvalueObject_address);
  const uint32_t self = kit::CallU32(ctx, base, ScriptCheckSelf_address);
  ctx.r3.u64 = kit::Call(ctx, base, ScriptInvokeMember3Floats_address, self, method);
}

}  // namespace veskara::guest
