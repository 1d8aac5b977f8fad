#pragma once
// The unit scheduler: the manager whose list of scheduled units is advanced every frame, and
// the unit object that keeps its embedded unit in that list while it is active.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct UnitScheduler {
  static constexpr uint32_t kAddress = 0x8263F6F0;
  static constexpr uint32_t kEntriesVtable = 128;
  static constexpr uint32_t kCapacity = 132;
  static constexpr uint32_t kGrowthStep = 136;
  static constexpr uint32_t kCount = 140;
  static constexpr uint32_t kEntries = 144;
  static constexpr uint32_t kFlags = 148;
  static constexpr uint32_t kRate = 156;  // f32
  static constexpr uint32_t kMode = 160;  // byte: nonzero = staged update

  // Entries: {unit, state, step flag byte}.
  static constexpr uint32_t kEntrySize = 12;
  static constexpr uint32_t kEntryUnit = 0;
  static constexpr uint32_t kEntryState = 4;
  static constexpr uint32_t kEntryStep = 8;
  static constexpr uint32_t kPending = 0;
  static constexpr uint32_t kWaiting = 1;
  static constexpr uint32_t kFinished = 2;
  static constexpr uint32_t kPassFinished = 5;
  static constexpr uint32_t kPassWait = 1;

  static constexpr uint32_t kVtableAddress = 0x8200E740;
  static constexpr uint32_t kEntriesVtableAddress = 0x8201522C;
  static constexpr uint32_t kRateLowAddress = 0x82059FDC;   // f32
  static constexpr uint32_t kRateHighAddress = 0x82059DE4;  // f32
  static constexpr uint32_t kStepNumeratorAddress = 0x82001ED0;  // f32

  KIT_GUEST_METHOD(Update, 0x82322850);   // (scheduler, frame time f1, not used)
  KIT_GUEST_METHOD(Remove, 0x82323080);   // (scheduler, unit) -> 1 when it was listed
  KIT_GUEST_METHOD(Clear, 0x82323020);    // (scheduler)
  KIT_GUEST_METHOD(SetRate, 0x823222E0);  // (scheduler, rate f1)
  KIT_GUEST_DESTRUCTOR(0x82323358);       // deleting: (scheduler, flag) -> scheduler
  // Appends the scheduler's two scriptable members to the current binding table.
  KIT_GUEST_METHOD(RegisterMembers, 0x82323B38);  // ()

  // What the registration names (texts of the image) and binds.
  static constexpr uint32_t kWordMemberNameAddress = 0x8200E7E0;
  static constexpr uint32_t kWordMemberTypeAddress = 0x8200E7F0;
  static constexpr uint32_t kRateMemberNameAddress = 0x8200E798;
  static constexpr uint32_t kRateMemberTypeAddress = 0x8200E7C0;
  static constexpr uint32_t kWordSetterAddress = 0x820813E0;
  static constexpr uint32_t kRateGetterAddress = 0x82291B28;
};

}  // namespace veskara::guest
