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

  // Further books that the front end hands to the results panel.
  static constexpr uint32_t kFrontEndBookA = 0x82FBC6C8;
  static constexpr uint32_t kFrontEndBookB = 0x82FBE6C8;
  static constexpr uint32_t kCurrentBookAddress = 0x826AD9A4;
  static constexpr uint32_t kLastRecord = 31;

  KIT_GUEST_METHOD(Clear, 0x82094B10);      // (book)
  KIT_GUEST_METHOD(Total, 0x820973D0);      // (book, event ids or 0, count) -> total of records 1..31
  KIT_GUEST_METHOD(GetRecord, 0x82090CB8);  // (book, screen id) -> the section's record
};

}  // namespace veskara::guest
