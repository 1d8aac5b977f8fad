#pragma once
// The registration of the positioned object's properties and script methods, and the routines of
// other code it names.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct SpatialRegistration {
  static constexpr kit::GuestGlobal<uint32_t> kDefaultTable{0x8263FCC8};
  static constexpr uint32_t kMatrixRecordType = 0x82039868;
  static constexpr uint32_t kByteRecordType = 0x82039850;
  // Two composed texts (256-byte static buffers): the auxiliary texts of the two count records.
  static constexpr uint32_t kComposedCountAAddress = 0x82643088;
  static constexpr uint32_t kComposedCountBAddress = 0x82642F88;
  static constexpr uint32_t kComposedSize = 256;
  // The class of the script methods' entries, and the room of an entry's name.
  static constexpr uint32_t kTypeDescriptorAddress = 0x820101D4;
  static constexpr uint32_t kNameRoom = 43;

  // Readers of other code that the records name.
  static constexpr uint32_t ReadVectorAt352_address = 0x82291AB0;     // (out, object)
  static constexpr uint32_t ReadVectorAt400_address = 0x821421B8;     // (out, object)
  static constexpr uint32_t AddressOfMember128_address = 0x820CBAB8;  // (object) -> object + 128
  static constexpr uint32_t AddVectorRecord_address = 0x823BC8B0;     // the 16-byte vector kind
};

KIT_GUEST_FUNCTION(GetSharedNameText, 0x822FB3C8);  // () -> text

}  // namespace veskara::guest
