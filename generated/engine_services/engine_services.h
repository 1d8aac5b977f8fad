#pragma once
// The engine services: the scheduler of simulated objects. Registered clients are kept in
// activity groups that are stepped, put to sleep and woken together; links between clients
// merge their groups; a fixed-step loop runs the groups every frame.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct EngineServices {
  static constexpr uint32_t kAddress = 0x82642A5C;
  static constexpr uint32_t kGroupPool = 128;       // chunk pool of 80-byte groups
  static constexpr uint32_t kFlags = 148;
  static constexpr uint32_t kClients = 152;         // PtrArray of SimulationClient interfaces
  static constexpr uint32_t kSyncQueue = 168;       // PtrArray of objects to synchronise
  static constexpr uint32_t kLinks = 184;           // PtrArray of GroupLinks
  static constexpr uint32_t kIds = 200;             // PtrArray of 32-bit ids
  static constexpr uint32_t kActiveList = 216;      // IntrusiveList of groups, newest first
  static constexpr uint32_t kSleepCountdown = 224;  // f32
  static constexpr uint32_t kSleepPeriod = 228;     // f32
  static constexpr uint32_t kStepLength = 232;      // f32
  static constexpr uint32_t kMaxSteps = 236;        // steps per batch
  static constexpr uint32_t kBatches = 240;
  static constexpr uint32_t kStepMode = 244;
  // The frame clock's frame time, which the application loop passes.
  static constexpr uint32_t kFrameTime = 480;  // f32
  static constexpr uint32_t kFrameCounter = 540;

  static constexpr uint32_t kFlagSkipUpdate = 0x1;
  static constexpr uint32_t kFlagRegroup = 0x8;
  static constexpr uint32_t kFirstId = 0xAC001000;
  static constexpr uint32_t kEventId = 0x232A;

  static constexpr uint32_t kVtableAddress = 0x82010080;
  static constexpr uint32_t kTypeDescriptorAddress = 0x82010010;
  static constexpr uint32_t kClassInfoAddress = 0x82559C3C;
  static constexpr kit::GuestGlobal<uint32_t> kClassWord{0x82642A54};
  static constexpr uint32_t kNameAddress = 0x82010128;
  static constexpr uint32_t kHalfAddress = 0x8200134C;       // f32: sleep countdown and period
  static constexpr uint32_t kStepAddress = 0x82059CB0;       // f32: step length, first call's time
  static constexpr uint32_t kRoundingAddress = 0x82059F78;   // f32 K1
  static constexpr uint32_t kSleepThresholdAddress = 0x82000734;  // f32 K2
  // The unit scheduler's flags word; bit 0x1 skips its update.
  static constexpr uint32_t kUnitSchedulerFlagsAddress = 0x8263F784;

  KIT_GUEST_CONSTRUCTOR(0x823431C8);                      // (record)
  KIT_GUEST_DESTRUCTOR(0x82341D40);                       // deleting: (record, flag) -> record
  KIT_GUEST_METHOD(Initialise, 0x82341620);               // (services) -> 1
  KIT_GUEST_METHOD(UpdateFrame, 0x823422D0);              // (services, -, flag byte, time f1)
  KIT_GUEST_METHOD(Register, 0x82342638);                 // (services, object)
  KIT_GUEST_METHOD(AddRecord, 0x82342718);                // (services, member record)
  KIT_GUEST_METHOD(NewGroup, 0x82342170);                 // (services) -> group or 0
  KIT_GUEST_METHOD(MergeGroups, 0x82341F20);              // (services, group A, group B)
  KIT_GUEST_METHOD(RebuildGroups, 0x82342218);            // (services)
  KIT_GUEST_METHOD(MergeLinkedGroups, 0x823420F0);        // (services)
  KIT_GUEST_METHOD(AddGroupLink, 0x82342088);             // (services, link)
  KIT_GUEST_METHOD(CreateGroupLink, 0x82341BC0);          // (services, kind) -> link
  KIT_GUEST_METHOD(RemoveClient, 0x82341B60);             // (services, client)
  KIT_GUEST_METHOD(RemoveBody, 0x82341EB0);               // (services, object)
  // (services, object). Callers elsewhere call it listing an object.
  KIT_GUEST_METHOD(QueueTransformSync, 0x82341C40);
  // (services, object or 0). Callers elsewhere call it unregistering.
  KIT_GUEST_METHOD(RemoveListedObject, 0x82341CE8);
  KIT_GUEST_METHOD(SyncTransforms, 0x82341A10);           // (services)
  KIT_GUEST_METHOD(RemoveLinksOf, 0x82341950);            // (services, object)
  KIT_GUEST_METHOD(RemoveLink, 0x823418B0);               // (services, link)
  KIT_GUEST_METHOD(Shutdown, 0x82341DC8);                 // (services)
  KIT_GUEST_METHOD(GetStepMode, 0x82341610);              // (services) -> mode
  KIT_GUEST_METHOD(SetStepMode, 0x82341618);              // (services, mode)
  KIT_GUEST_METHOD(RegisterBindings, 0x82341FB8);         // static initialiser
  KIT_GUEST_METHOD(LinkAtPoints, 0x82342D68);             // nine arguments, see the source
  KIT_GUEST_METHOD(GetType, 0x82341B20);
  KIT_GUEST_METHOD(GetClassInfo, 0x82341B30);
  KIT_GUEST_METHOD(GetClassWord, 0x82341B40);
  KIT_GUEST_METHOD(GetClassInfoWord, 0x82341B50);
};

// (result slot, source record, register byte, spatial object or 0)
KIT_GUEST_FUNCTION(CreateBody, 0x82343100);
// (result slot, source, hash, requested ClassInfo or 0, name text)
KIT_GUEST_FUNCTION(CreateBodyForSource, 0x82343358);
// (services, body A, body B, record A, record B, vector, -, value f1, owners {A, B}). Callers
// elsewhere call it the services' link creation.
KIT_GUEST_FUNCTION(CreateBodyLink, 0x823427B0);

}  // namespace veskara::guest
