// The unit object's properties: their registration with the member-binding system and the
// accessors of this group of code (field reads, forwards to the unit, the settings record
// guarded by byte +1160, and the availability answers).

#include <algorithm>
#include <cstring>

#include "async_requests/scheduled_unit.h"
#include "managers/handle_table.h"
#include "renderer_base/renderer_settings.h"
#include "units/unit_object.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadF32;
using kit::LoadU32;
using O = UnitObject;

namespace {

// --- Accessor shapes -------------------------------------------------------------------------

template <uint32_t kOffset>
void FloatField(kit::PPCContext& ctx, uint8_t* base) { ctx.f1.f64 = LoadF32(base, ctx.r3.u32 + kOffset); }
template <uint32_t kOffset>
void ByteField(kit::PPCContext& ctx, uint8_t* base) { ctx.r3.u64 = kit::LoadU8(base, ctx.r3.u32 + kOffset); }
template <uint32_t kOffset>
void WordField(kit::PPCContext& ctx, uint8_t* base) { ctx.r3.u64 = LoadU32(base, ctx.r3.u32 + kOffset); }
template <uint32_t kOffset, uint32_t kBit>
void BitField(kit::PPCContext& ctx, uint8_t* base) { ctx.r3.u64 = (LoadU32(base, ctx.r3.u32 + kOffset) & kBit) != 0; }
// The unit takes the object's place; the other registers go on unchanged.
template <uint32_t kTarget>
void ToUnit(kit::PPCContext& ctx, uint8_t* base) {
  ctx.r3.u64 = ctx.r3.u32 + O::kUnit;
  kit::detail::Resolve(base, kTarget)(ctx, base);
}
template <uint32_t kDescriptor>
void Always(kit::PPCContext& ctx, uint8_t*) { ctx.r3.u64 = kDescriptor; }

uint32_t Settings(const uint8_t* base, uint32_t object) {
  return kit::LoadU8(base, object + O::kHasSettings) != 0 ? LoadU32(base, object + O::kSettings) : 0;
}
// The descriptor when the settings are present and (with kByte) their byte kByte is set.
template <uint32_t kDescriptor, uint32_t kByte>
void WhenSettings(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t settings = Settings(base, ctx.r3.u32);
  const bool on = settings != 0 && (kByte == 0 || kit::LoadU8(base, settings + kByte) != 0);
  ctx.r3.u64 = on ? kDescriptor : O::kNoneDescriptorAddress;
}
template <uint32_t kField, uint32_t kDefaultAddress>
void SettingsFloat(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t settings = Settings(base, ctx.r3.u32);
  ctx.f1.f64 = LoadF32(base, settings != 0 ? settings + kField : kDefaultAddress);
}

float Clamp(const uint8_t* base, double value, uint32_t low_address, uint32_t high_address) {
  const float low = LoadF32(base, low_address);
  const float high = LoadF32(base, high_address);
  return value < low ? low : value > high ? high : static_cast<float>(value);
}

// --- Accessors -------------------------------------------------------------------------------

void GetSettingsByte16(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t settings = Settings(base, ctx.r3.u32);
  ctx.r3.u64 = settings != 0 ? kit::LoadU8(base, settings + O::kSettingsByte16) : 1;
}
void GetSettingsHalf18(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t settings = Settings(base, ctx.r3.u32);
  ctx.r3.u64 = settings != 0 ? kit::LoadU16(base, settings + O::kSettingsHalf18) : 8;
}
void SetSettingsByte8(kit::PPCContext& ctx, uint8_t* base) {
  if (const uint32_t settings = Settings(base, ctx.r3.u32)) {
    kit::StoreU8(base, settings + O::kSettingsByte8, ctx.r4.u32 != 0);
  }
}
void SetSettingsHalf18(kit::PPCContext& ctx, uint8_t* base) {
  if (const uint32_t settings = Settings(base, ctx.r3.u32)) kit::StoreU16(base, settings + O::kSettingsHalf18, ctx.r4.u16);
}
void SetSettingsFloat12(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t settings = Settings(base, ctx.r3.u32);
  if (settings == 0) return;
  const float low = LoadF32(base, O::kSettingsLowAddress);
  const float high = LoadF32(base, O::kSettingsHighAddress);
  const double value = ctx.f1.f64;
  kit::StoreF32(base, settings + O::kSettingsFloat12, value < low ? low : std::min(static_cast<float>(value), high));
}
void SetClamped824(kit::PPCContext& ctx, uint8_t* base) {
  kit::StoreF32(base, ctx.r3.u32 + O::kClamped, Clamp(base, ctx.f1.f64, O::kClampLowAddress, O::kClampHighAddress));
}
void GetValue1088(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t slot = ctx.r3.u32;
  std::memmove(kit::HostAddress(base, slot), kit::HostAddress(base, ctx.r4.u32 + O::kValue1088), 16);
  ctx.r3.u64 = slot;
}
void BitAvailable(kit::PPCContext& ctx, uint8_t* base) {
  ctx.r3.u64 = (LoadU32(base, ctx.r3.u32 + O::kUnitFlags) & 0x40) ? 0x8200E53C : O::kNoneDescriptorAddress;
}
void IntegerAvailable(kit::PPCContext& ctx, uint8_t* base) {
  ctx.r3.u64 = kit::LoadU8(base, ctx.r3.u32 + O::kIntegerEnabled) != 0 ? 0x8200E650 : O::kNoneDescriptorAddress;
}

}  // namespace

KIT_GUEST_BIND(0x82322010, (&FloatField<O::kParameter772>), "UnitObject::GetParameter772");
KIT_GUEST_BIND(0x82322020, (&ToUnit<ScheduledUnit::GetParameterB_address>), "UnitObject::GetParameterB");
KIT_GUEST_BIND(0x82322028, (&ToUnit<ScheduledUnit::SetParameterB_address>), "UnitObject::SetParameterB");
KIT_GUEST_BIND(0x82322030, (&FloatField<O::kParameter724>), "UnitObject::GetParameter724");
KIT_GUEST_BIND(0x82322038, (&ToUnit<ScheduledUnit::SetParameterC_address>), "UnitObject::SetParameterC");
KIT_GUEST_BIND(0x82322048, (&ToUnit<ScheduledUnit::SetParameterD_address>), "UnitObject::SetParameterD");
KIT_GUEST_BIND(0x82322050, (&BitField<O::kUnitFlags, 0x400>), "UnitObject::GetFlag400");
KIT_GUEST_BIND(0x82322058, (&ToUnit<ScheduledUnit::SetFlag400_address>), "UnitObject::SetFlag400");
KIT_GUEST_BIND(0x82322060, (&FloatField<O::kParameter752>), "UnitObject::GetParameter752");
KIT_GUEST_BIND(0x82322068, (&ToUnit<ScheduledUnit::SetParameterE_address>), "UnitObject::SetParameterE");
KIT_GUEST_BIND(0x82322070, (&ByteField<O::kBoolean844>), "UnitObject::GetBoolean844");
KIT_GUEST_BIND(0x82322080, &GetValue1088, "UnitObject::GetValue1088");
KIT_GUEST_BIND(0x823220A8, &SetClamped824, "UnitObject::SetClamped824");
KIT_GUEST_BIND(0x823220F8, (&SettingsFloat<O::kSettingsFloat12, O::kDefaultFloat12Address>), "UnitObject::GetSettingsFloat12");
KIT_GUEST_BIND(0x82322120, &SetSettingsFloat12, "UnitObject::SetSettingsFloat12");
KIT_GUEST_BIND(0x82322160, &GetSettingsByte16, "UnitObject::GetSettingsByte16");
KIT_GUEST_BIND(0x82322180, &GetSettingsHalf18, "UnitObject::GetSettingsHalf18");
KIT_GUEST_BIND(0x823221A0, &SetSettingsHalf18, "UnitObject::SetSettingsHalf18");
KIT_GUEST_BIND(0x823221B8, (&SettingsFloat<O::kSettingsFloat20, O::kDefaultFloat20Address>), "UnitObject::GetSettingsFloat20");
KIT_GUEST_BIND(0x82322278, (&SettingsFloat<O::kSettingsFloat28, O::kDefaultFloat20Address>), "UnitObject::GetSettingsFloat28");
KIT_GUEST_BIND(0x82322420, &SetSettingsByte8, "UnitObject::SetSettingsByte8");
KIT_GUEST_BIND(0x82322468, (&ToUnit<ScheduledUnit::SetOptionA_address>), "UnitObject::SetOptionA");
KIT_GUEST_BIND(0x82322470, (&ToUnit<ScheduledUnit::SetOptionC_address>), "UnitObject::SetOptionC");
KIT_GUEST_BIND(0x82322478, (&WordField<O::kInteger>), "UnitObject::GetInteger");
KIT_GUEST_BIND(0x823224C0, (&Always<0x8200E4C4>), "UnitObject::DescriptorA");
KIT_GUEST_BIND(0x823224D0, (&Always<0x8200E4F8>), "UnitObject::DescriptorB");
KIT_GUEST_BIND(0x823224F0, (&BitField<O::kUnitFlags, 0x40>), "UnitObject::GetFlag40");
KIT_GUEST_BIND(0x82322530, (&BitField<O::kUnitFlags, 0x100>), "UnitObject::GetFlag100");
KIT_GUEST_BIND(0x82322540, &BitAvailable, "UnitObject::Flag100Available");
KIT_GUEST_BIND(0x82322588, (&BitField<O::kUnitFlags2, 0x1>), "UnitObject::GetFlags2Bit1");
KIT_GUEST_BIND(0x823225A8, (&WhenSettings<0x8200E554, 0>), "UnitObject::SettingsAvailable");
KIT_GUEST_BIND(0x823225D0, (&WhenSettings<0x8200E570, O::kSettingsByte8>), "UnitObject::SettingsFloat12Available");
KIT_GUEST_BIND(0x82322618, (&WhenSettings<0x8200E5A8, O::kSettingsByte16>), "UnitObject::SettingsHalf18Available");
KIT_GUEST_BIND(0x82322678, (&WhenSettings<0x8200E5D8, O::kSettingsByte16>), "UnitObject::SettingsFloat20Available");
KIT_GUEST_BIND(0x823226D8, (&WhenSettings<0x8200E5A8, O::kSettingsByte24>), "UnitObject::SettingsByte24Available");
KIT_GUEST_BIND(0x823227C0, &IntegerAvailable, "UnitObject::IntegerAvailable");

namespace {

struct PropertyRow {
  uint32_t instance;  // the BindingTable::AddRecord instance of the value kind
  uint32_t name;
  uint32_t descriptor;
  uint32_t getter;
  uint32_t setter;
  uint32_t third;
  uint32_t word = 1;
};

constexpr uint32_t kFloat = BindingRecordAdders::AddFloatRecord_address;
constexpr uint32_t kInteger = BindingRecordAdders::AddWordRecord_address;
constexpr uint32_t kBoolean = BindingTable::AddByteRecord_address;
constexpr uint32_t kHalf = BindingRecordAdders::AddHalfRecord_address;
constexpr uint32_t kValue16 = BindingRecordAdders::AddValue16Record_address;

constexpr PropertyRow kProperties[] = {
    {kFloat, 0x8200EC80, 0x8200EC88, 0x82322010, 0x82322018, 0},
    {kFloat, 0x8200EC3C, 0x8200EC4C, 0x82322020, 0x82322028, 0},
    {kFloat, 0x8200EBF4, 0x8200EC08, 0x82322030, 0x82322038, 0},
    {kFloat, 0x8200EBE4, 0x8200EC08, 0x82322040, 0x82322048, 0},
    {kBoolean, 0x8200EBD0, 0x8200E524, 0x82322050, 0x82322058, 0},
    {kFloat, 0x8200EB68, 0x8200EB78, 0x82322060, 0x82322068, 0},
    {kFloat, 0x8200EB54, 0x82037A10, 0x820E2360, 0x820E2358, 0x823224C0},
    {kInteger, 0x8200EB44, 0x82037A10, 0x820DCDC0, 0x820DCDB8, 0x823224D0},
    {kBoolean, 0x8200EB20, 0x82037A10, 0x82322070, 0x82322078, 0x823224E0, 0},
    {kBoolean, 0x8200EB14, 0x8200E53C, 0x823224F0, 0x82322468, 0},
    {kBoolean, 0x8200EAFC, 0x8200E53C, 0x82322530, 0x82322500, 0x82322540},
    {kValue16, 0x8200EADC, 0x8200E53C, 0x82322080, 0x82322568, 0},
    {kBoolean, 0x8200EAAC, 0x8200EAC4, 0x82322588, 0x82322498, 0},
    {kBoolean, 0x8200EA90, 0x8200EAC4, 0x82205ED8, 0x82322470, 0},
    {kBoolean, 0x8200EA74, 0x8200EAC4, 0x82322598, 0x823224A0, 0},
    {kFloat, 0x8200EA2C, 0x8200EA3C, 0x820E5E78, 0x823220A8, 0},
    {kFloat, 0x8200E9D4, 0x8200E9F4, 0x820E5E48, 0x820E5E40, 0},
    {kInteger, 0x8200E988, 0x8200E9A8, 0x823220A0, 0x82322098, 0},
    {kInteger, 0x8200E96C, 0x8200E610, 0x820FADD8, 0x820A7FD8, 0x82322798},
    {kInteger, 0x8200E954, 0x8200E650, 0x82322478, 0x82322480, 0x823227C0},
    {kBoolean, 0x8200E938, 0x8200E554, 0x823220D8, 0x82322420, 0x823225A8},
    {kFloat, 0x8200E920, 0x8200E570, 0x823220F8, 0x82322120, 0x823225D0},
    {kBoolean, 0x8200E90C, 0x8200E554, 0x82322160, 0x82322438, 0x823225A8},
    {kHalf, 0x8200E8F4, 0x8200E5A8, 0x82322180, 0x823221A0, 0x82322618},
    {kFloat, 0x8200E8E0, 0x8200E5D8, 0x823221B8, 0x823221E0, 0x82322678},
    {kBoolean, 0x8200E8C0, 0x8200E554, 0x82322220, 0x82322450, 0x823225A8},
    {kHalf, 0x8200E8A8, 0x8200E5A8, 0x82322240, 0x82322260, 0x823226D8},
    {kFloat, 0x8200E894, 0x8200E5D8, 0x82322278, 0x823222A0, 0x82322738},
};

// A member-function pointer {function, adjustment 0} in one place.
uint64_t Member(uint32_t function) { return uint64_t(function) << 32; }

}  // namespace

KIT_GUEST_DEFINE(UnitObject::RegisterProperties) {
  for (const PropertyRow& row : kProperties) {
    kit::Call(ctx, base, row.instance, HandleTable::kCurrentBindingTable.Get(base), row.name, Member(row.getter),
              Member(row.setter), row.word, row.descriptor, Member(row.third));
  }
}

}  // namespace veskara::guest
