#pragma once
// The renderer base's settings: members at fixed offsets that the constructor sets and the
// class registration exposes by name through its binding table, each with its accessors.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

enum class MemberType : uint8_t { kByte, kWord, kFloat };

struct RendererSetting {
  MemberType type;
  uint32_t offset;
  uint32_t name;    // text of the image
  uint32_t getter;  // guest function
  uint32_t setter;  // guest function
  uint32_t kind;
  uint32_t second;  // text of the image or 0
  enum class Default : uint8_t { kNotSet, kValue, kImageFloat } initial;
  uint32_t value;   // the value, or the address of the image's float
};

struct RendererSettings {
  static constexpr uint32_t kBindingTableAddress = 0x82558D90;
  static constexpr uint32_t kCount = 36;
  KIT_GUEST_METHOD(RegisterMembers, 0x82314D40);  // ()
};

// The adders of member-binding records, one per record type.
struct BindingRecordAdders {
  static constexpr uint32_t kRecordVtableByte8200D028 = 0x8200D028;
  static constexpr uint32_t kRecordVtableFloat82058B8C = 0x82058B8C;
  static constexpr uint32_t kRecordVtableWord = 0x82046E64;
  static constexpr uint32_t kRecordVtableFloat = 0x82035830;
  static constexpr uint32_t kRecordVtableValue16 = 0x82038C14;
  static constexpr uint32_t kRecordVtableSixWord = 0x82055AC0;
  KIT_GUEST_METHOD(AddWordRecord, 0x82310178);   // the word-member instance
  KIT_GUEST_METHOD(AddFloatRecord, 0x82305010);  // the float-member instance
  KIT_GUEST_METHOD(AddByteRecordB, 0x823145C0);  // record type 8200D028
  KIT_GUEST_METHOD(AddFloatRecordB, 0x82314678); // record type 82058B8C
  KIT_GUEST_METHOD(AddSharedFloatRecord, 0x82422EE0);  // the float-member instance of the save code
  KIT_GUEST_METHOD(AddHalfRecord, 0x8237C3D0);     // 16-bit members
  KIT_GUEST_METHOD(AddValue16Record, 0x82323A08);  // 16-byte members
  // (table, six words) stored at +4, +16, +20, +8, +12, +24 of a record of type 82055AC0
  KIT_GUEST_METHOD(AddSixWordRecord, 0x82380E90);
};

extern const RendererSetting kRendererSettings[RendererSettings::kCount];

// Writes the constructor's values of the settings into a renderer.
void SetDefaultSettings(kit::PPCContext& ctx, uint8_t* base, uint32_t renderer);

}  // namespace veskara::guest
