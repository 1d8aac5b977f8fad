#pragma once
// The positioned scene object (512 bytes): a SceneObject with a transform that game code sets
// (its fourth row the position), a world matrix the scene's walk computes from it, two blocks of
// drawing parameters, a transform link (second base at +108) that feeds a linked physics body,
// area tracking, a physics body set and counted references the walk attaches. The embedded
// state from +128 is the scene code's TransformBlock (the engine base calls it SpatialState).

#include <cstdint>

#include "engine_base/rotations.h"
#include "kit/ppc/guest.h"

namespace veskara::guest {

struct SpatialObject {
  static constexpr uint32_t kVisual = 28;            // the object's visual or 0
  static constexpr uint32_t kLink = 108;             // the TransformLink sub-object
  static constexpr uint32_t kLinkTarget = 112;       // the link's counted body reference
  // Fields of the linked body that the positioning setters write.
  static constexpr uint32_t kTargetPosition = 256;     // 16 bytes
  static constexpr uint32_t kTargetOrientation = 336;  // quaternion
  static constexpr uint32_t kTargetSynced = 698;       // byte, cleared on every change
  static constexpr uint32_t kState = 128;            // the TransformBlock
  static constexpr uint32_t kMatrix = 128;           // 4x4 f32 world matrix
  static constexpr uint32_t kWorldPosition = 176;
  static constexpr uint32_t kWorldTransform = 192;   // 4x4 f32 transform, fourth row the position
  static constexpr uint32_t kPosition = 240;
  static constexpr uint32_t kWalkVectors = 256;      // six vectors, zeroed
  static constexpr uint32_t kWalkVectorsSize = 96;
  static constexpr uint32_t kCentreA = 304;
  static constexpr uint32_t kCentreB = 320;
  static constexpr uint32_t kBlockA = 352;           // parameter block set by properties
  static constexpr uint32_t kBlockB = 400;           // parameter block in force
  static constexpr uint32_t kBodySet = 448;          // counted
  static constexpr uint32_t kBounds = 452;           // counted
  static constexpr uint32_t kFlags = 456;
  static constexpr uint32_t kAreaFlags = 460;        // u8
  static constexpr uint32_t kArea = 462;             // u16, 0xFFFF none
  static constexpr uint32_t kWalkWord = 464;
  static constexpr uint32_t kRecord = 468;           // counted SpatialRecord
  static constexpr uint32_t kWalkCounters = 472;     // three words, 1 each
  static constexpr uint32_t kOwned = 496;            // counted
  static constexpr uint32_t kSize = 512;

  // Parameter block fields (from the block's start).
  static constexpr uint32_t kBlockFactors = 0;       // four floats
  static constexpr uint32_t kBlockFlags = 16;        // u16
  static constexpr uint32_t kBlockNumber = 18;       // u16
  static constexpr uint32_t kBlockCount = 20;
  static constexpr uint32_t kBlockSwitch1 = 24;      // u8
  static constexpr uint32_t kBlockSwitch2 = 25;      // u8

  // Flag word bits.
  static constexpr uint32_t kFlagsPropertiesApplied = 0x80000000;
  static constexpr uint32_t kFlagsTransformChanged = 0x50000000;  // body set and world matrix
  static constexpr uint32_t kFlagsCommitted = 0xF0000000;
  static constexpr uint32_t kFlagsBodySetCurrent = 0x40000000;
  static constexpr uint32_t kFlagsLinkAsked = 0x02000000;
  static constexpr uint32_t kFlagsConstructorCleared = 0xFF000000;
  // Block flags and area flags.
  static constexpr uint16_t kFaceCamera = 0x0100;
  static constexpr uint16_t kFaceCameraUpright = 0x0200;
  static constexpr uint16_t kAreaTracking = 0x1000;
  static constexpr uint16_t kLinkedDrawOn = 0x0020;
  static constexpr uint16_t kLinkedDrawOff = 0x0010;
  static constexpr uint8_t kInArea = 0x01;
  static constexpr uint8_t kAreaTrackingOff = 0x02;
  static constexpr uint16_t kNoArea = 0xFFFF;

  static constexpr uint32_t kVtableAddress = 0x82010540;
  static constexpr uint32_t kLinkVtableAddress = 0x8201052C;
  static constexpr kit::ImageConstant<float> kOne{0x82001ED0};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x8264318C};
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x82643188};
  static constexpr uint32_t kPoolElementsPerChunk = 8;
  // Visual slots.
  static constexpr uint32_t kVisualOwner = 28;
  static constexpr uint32_t kVisualData = 32;
  static constexpr uint32_t kVisualSlotDraw = 11;
  static constexpr uint32_t kVisualSlotLinkedDraw = 12;

  KIT_GUEST_CONSTRUCTOR(0x82346608);                   // (memory) -> object
  KIT_GUEST_DESTRUCTOR(0x82346948);                    // (object)
  KIT_GUEST_METHOD(New, 0x823474B0);                   // () -> object or 0
  KIT_GUEST_METHOD(PoolNewOrFree, 0x82347E00);         // (0 or object) -> object or 0
  KIT_GUEST_METHOD(Deactivate, 0x82346828);            // (object): slot 7
  KIT_GUEST_METHOD(SetTransform, 0x82345048);          // (object, 64-byte matrix)
  KIT_GUEST_METHOD(CommitTransform, 0x823451A0);       // (object)
  KIT_GUEST_METHOD(CommitTransformNoLink, 0x823451E0); // (object)
  KIT_GUEST_METHOD(RotateLocal, 0x82345218);           // (object, f1 f2 f3 angles)
  KIT_GUEST_METHOD(TranslateLocal, 0x82345410);        // (object, f1 f2 f3 distances)
  KIT_GUEST_METHOD(ScaleLocal, 0x823455A8);            // (object, f1 f2 f3 factors)
  KIT_GUEST_METHOD(GetTransform, 0x82344EA0);          // (object) -> address of the transform
  KIT_GUEST_METHOD(HasLinkedBody, 0x823457D8);         // (object) -> 1 or 0
  KIT_GUEST_METHOD(QueryLinkSlot3, 0x82344D38);        // (object) -> 1 or 0
  // Named by the engine base; callers elsewhere that call it a matrix refresh mean this step.
  KIT_GUEST_METHOD(PrepareLinkedDraw, 0x823459D0);     // (object)
  // The object-model code's positioning setters.
  KIT_GUEST_METHOD(SetRotationFromAngles, 0x8208F290);  // (object, angles vector)
  KIT_GUEST_METHOD(SetPosition, 0x82090F98);            // (object, position vector)
  KIT_GUEST_METHOD(PrepareDraw, 0x82346E18);           // (object)
  KIT_GUEST_METHOD(BuildCameraFacingMatrix, 0x82345AB8);  // (object)
  KIT_GUEST_METHOD(FindRegion, 0x82346A00);            // (object) -> region or 0
  KIT_GUEST_METHOD(ReleaseRecord, 0x82346DA0);         // (object)
  // Parameter block accessors.
  KIT_GUEST_METHOD(SetFactorsA, 0x82344EA8);  // (object, vector by value)
  KIT_GUEST_METHOD(SetFlagsA, 0x82345790);
  KIT_GUEST_METHOD(GetFlagsA, 0x823457A8);
  KIT_GUEST_METHOD(SetNumberA, 0x823457B0);
  KIT_GUEST_METHOD(GetNumberA, 0x823457C8);
  KIT_GUEST_METHOD(SetCountA, 0x82344ED0);
  KIT_GUEST_METHOD(GetCountA, 0x82344EE8);
  KIT_GUEST_METHOD(SetSwitchA2, 0x82344EF0);
  KIT_GUEST_METHOD(GetSwitchA2, 0x82344F08);
  KIT_GUEST_METHOD(GetFlagsB, 0x823457D0);
  KIT_GUEST_METHOD(GetCountB, 0x82344F10);
  KIT_GUEST_METHOD(GetSwitchB2, 0x82344F18);
  KIT_GUEST_METHOD(ApplyFlagRequests, 0x823457F0);  // (object, request bits)
  KIT_GUEST_METHOD(GetFlagsText, 0x823450F0);       // (object, index) -> text
  KIT_GUEST_METHOD(GetFlagsTextA, 0x82345780);
  KIT_GUEST_METHOD(GetFlagsTextB, 0x82345788);
  // The linked body's values (property accessors).
  KIT_GUEST_METHOD(SetBodyMass, 0x82346150);  // (object, f1): through the body's own setter
  static constexpr uint32_t GetBodyMass_address = 0x82346168;
  static constexpr uint32_t BodyNothing_address = 0x82346164;  // returns at once
  static constexpr uint32_t SetBodyFloat632_address = 0x82346188, GetBodyFloat632_address = 0x823461A0;
  static constexpr uint32_t SetBodyFloat636_address = 0x823461C0, GetBodyFloat636_address = 0x823461D8;
  static constexpr uint32_t SetBodyFloat640_address = 0x823461F8, GetBodyFloat640_address = 0x82346210;
  static constexpr uint32_t SetBodyScale_address = 0x82346230, GetBodyScale_address = 0x82346248;
  static constexpr uint32_t SetBodyFloat624_address = 0x82346268, GetBodyFloat624_address = 0x82346280;
  static constexpr uint32_t SetBodyFloat628_address = 0x823462A0, GetBodyFloat628_address = 0x823462B8;
  static constexpr uint32_t SetBodyFloat620_address = 0x823462D8, GetBodyFloat620_address = 0x823462F0;
  static constexpr uint32_t SetBodyFloat672_address = 0x82346310, GetBodyFloat672_address = 0x82346328;
  static constexpr uint32_t SetBodyVectorA_address = 0x82346090, GetBodyVectorA_address = 0x823460B8;
  static constexpr uint32_t SetBodyVectorB_address = 0x823460F0, GetBodyVectorB_address = 0x82346118;
  static constexpr uint32_t GetBodyText1_address = 0x82345EC0;
  static constexpr uint32_t GetBodyText2_address = 0x82345F20;
  static constexpr uint32_t GetBodyText3_address = 0x82345F80;
  KIT_GUEST_METHOD(SetBodyEnabled, 0x82345FE0);  // (object, byte)
  KIT_GUEST_METHOD(IsBodyEnabled, 0x82346058);   // (object) -> 1 or 0
  // The registration of the properties and script methods (spatial_registration.cpp).
  KIT_GUEST_METHOD(RegisterProperties, 0x823474F8);  // ()
  KIT_GUEST_METHOD(ScriptCall3, 0x823463E0);         // (script state) -> 0
};

// The record an object holds at +468 (24 bytes, counted).
struct SpatialRecord {
  static constexpr uint32_t kSize = 24;
  static constexpr uint32_t kVtableAddress = 0x820101F0;
  static constexpr uint32_t kEntries = 12;
  static constexpr uint32_t kBlocks = 16;
  static constexpr uint32_t kBlock = 20;
  KIT_GUEST_METHOD(Create, 0x82346348);              // (result slot) -> slot, one reference added
  KIT_GUEST_METHOD(New, 0x82344F20);                 // () -> record or 0, no reference added
  KIT_GUEST_METHOD(DeletingDestructor, 0x82344F88);  // (record, flags) -> record
  KIT_GUEST_DESTRUCTOR(0x82424AE8);                  // (record): the save-game code's
};

}  // namespace veskara::guest
