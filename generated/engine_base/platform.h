#pragma once
// The platform clock: a manager holding the performance counter's frequency, with the time in
// seconds, tick conversions, the millisecond tick count, sleeping and the calendar date.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct Platform {
  static constexpr uint32_t kSecondsPerTick = 128;  // f64
  static constexpr uint32_t kFrequency = 136;       // u64 ticks per second
  static constexpr uint32_t kSize = 144;

  static constexpr uint32_t kVtableAddress = 0x82010C00;
  static constexpr uint32_t kTypeDescriptorAddress = 0x82010BEC;
  static constexpr uint32_t kClassInfoAddress = 0x82559DC4;
  static constexpr uint32_t kClassWordAddress = 0x82643420;
  // Divided by the frequency: the seconds per tick.
  static constexpr kit::ImageConstant<double> kSecondsPerSecond{0x82007B88};

  // The calendar record of GetSystemDateTime: six words.
  static constexpr uint32_t kDateMonth = 0;
  static constexpr uint32_t kDateDay = 4;
  static constexpr uint32_t kDateYear = 8;
  static constexpr uint32_t kDateHour = 12;
  static constexpr uint32_t kDateMinute = 16;
  static constexpr uint32_t kDateSecond = 20;

  KIT_GUEST_CONSTRUCTOR(0x8234B3D0);                     // (platform) -> platform
  KIT_GUEST_DESTRUCTOR(0x8234B448);                      // (platform)
  KIT_GUEST_METHOD(DeletingDestructor, 0x8234B5B0);      // (platform, flags) -> platform
  KIT_GUEST_METHOD(GetTickCount, 0x8234B4C0);            // (platform) -> milliseconds
  KIT_GUEST_METHOD(GetTime, 0x8234B4C8);                 // (platform) -> seconds in f1
  KIT_GUEST_METHOD(TicksToSeconds, 0x8234B510);          // (platform, u64 ticks) -> f1
  KIT_GUEST_METHOD(TicksToMicroseconds, 0x8234B548);     // (platform, u64 ticks) -> u64
  KIT_GUEST_METHOD(Sleep, 0x8234B578);                   // (platform, milliseconds); 0 yields
  KIT_GUEST_METHOD(GetSystemDateTime, 0x8234B458);       // (24-byte calendar record)
  // Class identity (virtual): descriptor, class record, the class word and the record's first word.
  static constexpr uint32_t GetType_address = 0x8234B580;
  static constexpr uint32_t GetClassInfo_address = 0x8234B590;
  static constexpr uint32_t GetClassWord_address = 0x8234B5A0;
  static constexpr uint32_t GetClassInfoWord_address = 0x8234B610;
};

}  // namespace veskara::guest
