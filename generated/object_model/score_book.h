#pragma once
// The score book of a progress record: 32 score records of 256 bytes, one per section.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct ScoreBook {
  static constexpr uint32_t kRecords = 32;
  static constexpr uint32_t kRecordSize = 256;
  // A zero-filled record, cleared on first use, that every record is reset from.
  static constexpr uint32_t kEmptyRecordAddress = 0x82FCF8A0;
  static constexpr kit::GuestGlobal<uint32_t> kEmptyRecordGuard{0x82FCF9A0};
  static constexpr uint32_t kGuardFilled = 0x1;

  KIT_GUEST_METHOD(Clear, 0x82094B10);  // (book)
};

}  // namespace veskara::guest
