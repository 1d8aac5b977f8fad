#pragma once
// The scheduled unit that every unit object embeds at its +512: the operations the unit
// scheduler and the unit object call.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct ScheduledUnit {
  static constexpr uint32_t kListIndex = 592;  // position in the scheduler's list, 0 after removal
  static constexpr uint32_t kCounters = 164;   // the counter record
  static constexpr uint32_t kSlotDetach = 3;
  static constexpr uint32_t kSlotUpdate = 4;

  KIT_GUEST_CONSTRUCTOR(0x824075F8);            // (unit)
  KIT_GUEST_DESTRUCTOR(0x824077D8);             // (unit)
  KIT_GUEST_METHOD(Start, 0x82407FE0);          // (unit, start argument, owner) -> byte
  KIT_GUEST_METHOD(Prepare, 0x82407260);        // (unit, byte)
  KIT_GUEST_METHOD(Step, 0x82403A60);           // (unit, step f1)
  KIT_GUEST_METHOD(Pass, 0x82407B50);           // (unit, 1 or 2) -> 5 finished, 1 wait, else not yet
  KIT_GUEST_METHOD(Finish, 0x82407AD8);         // (unit)
  KIT_GUEST_METHOD(SetParameterA, 0x82403958);  // (unit, value f1)
  KIT_GUEST_METHOD(SetParameterB, 0x82403988);  // (unit, value f1)
  KIT_GUEST_METHOD(SetParameterC, 0x824038C8);  // (unit, value f1): unit +212, clamped
  KIT_GUEST_METHOD(SetParameterD, 0x824038F8);  // (unit, value f1)
  KIT_GUEST_METHOD(SetParameterE, 0x82403928);  // (unit, value f1)
  KIT_GUEST_METHOD(SetFlag400, 0x82404770);     // (unit, byte): bit 0x400 of unit +264
  KIT_GUEST_METHOD(SetFlag2, 0x82404798);       // (unit, byte): bit 0x2 of unit +264
  KIT_GUEST_METHOD(SetOptionA, 0x82405630);     // (unit, byte)
  KIT_GUEST_METHOD(SetOptionB, 0x82405AD0);     // (unit, byte)
  KIT_GUEST_METHOD(SetOptionC, 0x82407138);     // (unit, byte)
  KIT_GUEST_METHOD(SetOptionD, 0x82405B30);     // (unit, byte)
  KIT_GUEST_METHOD(GetParameterB, 0x824039D8);  // (unit) -> f1
  KIT_GUEST_METHOD(SetInteger, 0x8240A1A0);     // (unit + 24, value)
  KIT_GUEST_METHOD(OperationA, 0x824071D8);
  KIT_GUEST_METHOD(OperationB, 0x82403A28);
  KIT_GUEST_METHOD(SpatialStep, 0x82408B30);    // (unit)
  KIT_GUEST_METHOD(Refresh, 0x82408B38);        // (unit): its part of its owner's refresh
  KIT_GUEST_METHOD(SetSource, 0x82408148);      // (unit, slot holding the source object)
};

struct UnitCounters {
  KIT_GUEST_METHOD(Reset, 0x8240B170);  // (record): zeroes its words +12 and +28
};

}  // namespace veskara::guest
