#pragma once
// The linked physics body's fields that the positioned object's properties read and write.

#include <cstdint>

namespace veskara::guest {

struct SpatialBody {
  static constexpr uint32_t kEnabledByte = 217;  // bit 0x01: part of the enabled test
  static constexpr uint32_t kFlags = 248;
  static constexpr uint32_t kSwitchedOff = 0x40;
  static constexpr uint32_t kVectorA = 272;
  static constexpr uint32_t kVectorB = 352;
  static constexpr uint32_t kMass = 608;
  static constexpr uint32_t kBodySlotActivate = 16;
  // Defaults while no body is linked, and the texts of the properties.
  static constexpr uint32_t kZeroAddress = 0x82000734;
  static constexpr uint32_t kOneAddress = 0x82001ED0;
  static constexpr uint32_t kDefaultVectorAddress = 0x82012350;
  static constexpr uint32_t kUnlinkedTextAddress = 0x82037A10;
  static constexpr uint32_t kTextBufferSize = 256;
};

}  // namespace veskara::guest
