#include "renderer_base/renderer_settings.h"

#include "kit/ppc/support.h"
#include "managers/handle_table.h"
#include "renderer_base/renderer_base.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using T = MemberType;
using D = RendererSetting::Default;

// Accessors of one member: byte, word and float getters and setters at a fixed offset.
template <MemberType kType, uint32_t kOffset>
void Get(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t object = ctx.r3.u32;
  if constexpr (kType == T::kByte) ctx.r3.u64 = kit::LoadU8(base, object + kOffset);
  if constexpr (kType == T::kWord) ctx.r3.u64 = kit::LoadU32(base, object + kOffset);
  if constexpr (kType == T::kFloat) ctx.f1.f64 = kit::LoadF32(base, object + kOffset);
}

template <MemberType kType, uint32_t kOffset>
void Set(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t object = ctx.r3.u32;
  if constexpr (kType == T::kByte) {
    kit::StoreU8(base, object + kOffset, ctx.r4.u8);
    ctx.r3.u64 = ctx.r4.u8;
  }
  if constexpr (kType == T::kWord) {
    kit::StoreU32(base, object + kOffset, ctx.r4.u32);
    ctx.r3.u64 = ctx.r4.u32;
  }
  if constexpr (kType == T::kFloat) kit::StoreF32(base, object + kOffset, static_cast<float>(ctx.f1.f64));
}

#define VESKARA_ACCESSORS(type, offset, getter, setter)                                             \
  KIT_GUEST_BIND(getter, (&Get<type, offset>), "RendererBase::Get" #offset);                         \
  KIT_GUEST_BIND(setter, (&Set<type, offset>), "RendererBase::Set" #offset)
#define VESKARA_GETTER(type, offset, getter) \
  KIT_GUEST_BIND(getter, (&Get<type, offset>), "RendererBase::Get" #offset)

VESKARA_ACCESSORS(T::kByte, 968, 0x82312E10, 0x82312E18);
VESKARA_ACCESSORS(T::kByte, 969, 0x82312DB0, 0x82312DB8);
VESKARA_ACCESSORS(T::kWord, 976, 0x82312DC0, 0x82312DC8);
VESKARA_ACCESSORS(T::kByte, 980, 0x82312DD0, 0x82312DD8);
VESKARA_ACCESSORS(T::kByte, 981, 0x82312DE0, 0x82312DE8);
VESKARA_ACCESSORS(T::kByte, 988, 0x82312DF0, 0x82312DF8);
VESKARA_ACCESSORS(T::kByte, 989, 0x82312E00, 0x82312E08);
VESKARA_ACCESSORS(T::kByte, 990, 0x82312E20, 0x82312E28);
VESKARA_ACCESSORS(T::kByte, 991, 0x82312E30, 0x82312E38);
VESKARA_ACCESSORS(T::kByte, 993, 0x82312E40, 0x82312E48);
VESKARA_ACCESSORS(T::kByte, 994, 0x82312E50, 0x82312E58);
VESKARA_ACCESSORS(T::kWord, 996, 0x82312E60, 0x82312E68);
VESKARA_ACCESSORS(T::kByte, 1000, 0x82312E70, 0x82312E78);
VESKARA_ACCESSORS(T::kByte, 1001, 0x82312E80, 0x82312E88);
VESKARA_ACCESSORS(T::kWord, 1004, 0x82312E90, 0x82312E98);
VESKARA_ACCESSORS(T::kByte, 1012, 0x82312EA0, 0x82312EA8);
VESKARA_ACCESSORS(T::kByte, 1013, 0x82312EB0, 0x82312EB8);
VESKARA_ACCESSORS(T::kByte, 1014, 0x82312EC0, 0x82312EC8);
VESKARA_ACCESSORS(T::kByte, 1015, 0x82312ED0, 0x82312ED8);
VESKARA_GETTER(T::kByte, 1016, 0x82312EE0);
VESKARA_GETTER(T::kByte, 1017, 0x82312EE8);
VESKARA_GETTER(T::kByte, 1018, 0x82312EF0);
VESKARA_GETTER(T::kByte, 1019, 0x82312EF8);
VESKARA_ACCESSORS(T::kByte, 1020, 0x82312F00, 0x82312F08);
VESKARA_ACCESSORS(T::kFloat, 1024, 0x82312F10, 0x82312F18);
VESKARA_ACCESSORS(T::kByte, 1028, 0x82312F20, 0x82312F28);
VESKARA_ACCESSORS(T::kByte, 1029, 0x82312F30, 0x82312F38);
VESKARA_ACCESSORS(T::kByte, 1030, 0x82312F40, 0x82312F48);
VESKARA_ACCESSORS(T::kByte, 1031, 0x82312F50, 0x82312F58);
VESKARA_ACCESSORS(T::kByte, 1032, 0x82312F60, 0x82312F68);
VESKARA_ACCESSORS(T::kFloat, 1036, 0x82312F70, 0x82312F78);

}  // namespace

// In registration order: type, member, name, getter, setter, kind, second text, constructor value.
const RendererSetting kRendererSettings[RendererSettings::kCount] = {
    {T::kByte, 969, 0x8200D46C, 0x82312DB0, 0x82312DB8, 0, 0, D::kValue, 0},
    {T::kWord, 976, 0x8200D45C, 0x82312DC0, 0x82312DC8, 0, 0, D::kValue, 0},
    {T::kByte, 980, 0x8200D454, 0x82312DD0, 0x82312DD8, 0, 0, D::kValue, 0},
    {T::kByte, 981, 0x8200D444, 0x82312DE0, 0x82312DE8, 0, 0, D::kValue, 0},
    {T::kByte, 988, 0x8200D434, 0x82312DF0, 0x82312DF8, 0, 0, D::kValue, 1},
    {T::kByte, 989, 0x8200D420, 0x82312E00, 0x82312E08, 0, 0, D::kValue, 0},
    {T::kByte, 968, 0x8200D418, 0x82312E10, 0x82312E18, 0, 0, D::kValue, 1},
    {T::kByte, 990, 0x8200D404, 0x82312E20, 0x82312E28, 0, 0, D::kValue, 0},
    {T::kByte, 991, 0x8200D3EC, 0x82312E30, 0x82312E38, 0, 0, D::kValue, 0},
    {T::kByte, 992, 0x8200D3E0, 0x82291AF0, 0x82277660, 0, 0, D::kValue, 0},
    {T::kByte, 736, 0x8200D3D4, 0x82277690, 0x82277688, 0, 0, D::kValue, 0},
    {T::kByte, 1000, 0x8200D3C0, 0x82312E70, 0x82312E78, 0, 0, D::kNotSet, 0},
    {T::kByte, 993, 0x8200D3B0, 0x82312E40, 0x82312E48, 0, 0, D::kNotSet, 0},
    {T::kByte, 994, 0x8200D3A4, 0x82312E50, 0x82312E58, 0, 0, D::kValue, 0},
    {T::kWord, 996, 0x8200D324, 0x82312E60, 0x82312E68, 0, 0x8200D338, D::kValue, 15},
    {T::kByte, 736, 0x8200D3D4, 0x82277690, 0x82277688, 1, 0x8200D310, D::kValue, 0},
    {T::kByte, 1001, 0x8200D2FC, 0x82312E80, 0x82312E88, 0, 0, D::kValue, 0},
    {T::kWord, 1004, 0x8200D2DC, 0x82312E90, 0x82312E98, 0, 0, D::kValue, 0},
    {T::kByte, 1012, 0x8200D2BC, 0x82312EA0, 0x82312EA8, 0, 0, D::kNotSet, 0},
    {T::kByte, 1013, 0x8200D2A8, 0x82312EB0, 0x82312EB8, 0, 0, D::kValue, 0},
    {T::kByte, 1014, 0x8200D294, 0x82312EC0, 0x82312EC8, 0, 0, D::kValue, 0},
    {T::kByte, 1015, 0x8200D284, 0x82312ED0, 0x82312ED8, 0, 0, D::kValue, 0},
    {T::kByte, 1016, 0x8200D268, 0x82312EE0, 0x820813C8, 0, 0, D::kValue, 0},
    {T::kByte, 1017, 0x8200D244, 0x82312EE8, 0x82289C20, 0, 0, D::kValue, 0},
    {T::kByte, 1018, 0x8200D208, 0x82312EF0, 0x82289C18, 0, 0, D::kValue, 0},
    {T::kByte, 1019, 0x8200D1DC, 0x82312EF8, 0x820813C0, 0, 0, D::kValue, 0},
    {T::kByte, 1020, 0x8200D1C4, 0x82312F00, 0x82312F08, 0, 0, D::kValue, 0},
    {T::kFloat, 1024, 0x8200D1A8, 0x82312F10, 0x82312F18, 0, 0, D::kImageFloat, 0x820075FC},
    {T::kByte, 1028, 0x8200D190, 0x82312F20, 0x82312F28, 0, 0, D::kValue, 0},
    {T::kByte, 1029, 0x8200D17C, 0x82312F30, 0x82312F38, 0, 0, D::kValue, 0},
    {T::kByte, 1030, 0x8200D15C, 0x82312F40, 0x82312F48, 0, 0, D::kValue, 0},
    {T::kByte, 1031, 0x8200D148, 0x82312F50, 0x82312F58, 0, 0, D::kValue, 0},
    {T::kByte, 1032, 0x8200D138, 0x82312F60, 0x82312F68, 0, 0, D::kValue, 0},
    {T::kFloat, 1036, 0x8200D104, 0x82312F70, 0x82312F78, 0, 0x8200D120, D::kImageFloat, 0x82001ED0},
    {T::kByte, 1040, 0x8200D0E8, 0x82277670, 0x82277668, 0, 0, D::kValue, 0},
    {T::kByte, 1041, 0x8200D0D0, 0x82277680, 0x82277678, 0, 0, D::kValue, 0},
};

void SetDefaultSettings(kit::PPCContext&, uint8_t* base, uint32_t renderer) {
  for (const RendererSetting& s : kRendererSettings) {
    if (s.initial == D::kNotSet) continue;
    const uint32_t at = renderer + s.offset;
    switch (s.type) {
      case T::kByte: kit::StoreU8(base, at, static_cast<uint8_t>(s.value)); break;
      case T::kWord: kit::StoreU32(base, at, s.value); break;
      case T::kFloat:
        kit::StoreF32(base, at, s.initial == D::kImageFloat ? kit::LoadF32(base, s.value) : 0.0f);
        break;
    }
  }
  // Members the constructor sets without registering them.
  kit::StoreU8(base, renderer + RendererBase::kSetting982, 0);
  kit::StoreU8(base, renderer + RendererBase::kSetting1034, 1);
  kit::StoreU32(base, renderer + RendererBase::kSetting972, 0);
  kit::StoreF32(base, renderer + RendererBase::kSetting984, RendererBase::kSetting984Default.Get(base));
}

KIT_GUEST_DEFINE(RendererSettings::RegisterMembers) {
  const uint32_t table = HandleTable::kCurrentBindingTable.Get(base);
  for (const RendererSetting& s : kRendererSettings) {
    const uint32_t adder = s.type == T::kByte   ? BindingTable::AddByteRecord_address
                           : s.type == T::kWord ? BindingRecordAdders::AddWordRecord_address
                                                : BindingRecordAdders::AddFloatRecord_address;
    // Getter and setter go as member-function values {function, adjustment 0}.
    kit::Call(ctx, base, adder, table, s.name, uint64_t(s.getter) << 32, uint64_t(s.setter) << 32, s.kind,
              s.second, uint64_t(0));
  }
}

}  // namespace veskara::guest
