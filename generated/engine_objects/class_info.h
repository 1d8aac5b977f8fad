#pragma once
// Class descriptors: constant records of the image that name a class's type descriptor and its
// class function (given 0 it makes an instance; given an instance it disposes of it).

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct ClassInfo {
  static constexpr uint32_t kManager = 0;
  static constexpr uint32_t kTypeDescriptor = 4;
  static constexpr uint32_t kClassId = 12;
  static constexpr uint32_t kClassFunction = 16;
  static constexpr uint32_t kBindingTable = 20;
  // A type descriptor's parent descriptor (0 at the root) and the word the report prints.
  static constexpr uint32_t kTypeParent = 0;
  static constexpr uint32_t kTypeName = 4;
  static constexpr uint32_t kMismatchFormatAddress = 0x8200FAC0;
  static constexpr uint32_t kReportLevel = 3;

  // (maker, base class, requested class or 0) -> new object or 0
  KIT_GUEST_METHOD(CreateInstance, 0x82336EB0);
};

}  // namespace veskara::guest
