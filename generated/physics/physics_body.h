#pragma once
// What the engine services ask of the physics: bodies, their link entries and links.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct PhysicsBody {
  static constexpr uint32_t kAttached = 160;   // attached scene object or 0
  static constexpr uint32_t kKeepSynced = 217; // byte
  static constexpr uint32_t kClient = 224;     // the SimulationClient interface
  static constexpr uint32_t kServiceFlags = 248;
  static constexpr uint32_t kRegistered = 0x80;
  static constexpr uint32_t kQueued = 0x20;
  static constexpr uint32_t kSlotNotify = 16;

  static constexpr uint32_t kGroup = 228;      // the client's group
  static constexpr uint32_t kLinks = 576;      // PtrArray of links of a body without a partner
  KIT_GUEST_CONSTRUCTOR(0x82142AA0);             // Body::Body (720-byte body) -> body
  KIT_GUEST_METHOD(InitFromRecord, 0x82372E20);  // Body::InitFromRecord (record word, body)
  KIT_GUEST_METHOD(InitFromSource, 0x823720D0);  // Body::InitFromSource (body, source)
  KIT_GUEST_METHOD(SetUp, 0x8236F948);           // Body::SetUp (body)
  KIT_GUEST_METHOD(GetDataRecord, 0x82354FA0);   // Body::GetDataRecord (object) -> record or 0
  KIT_GUEST_METHOD(ResetMotion, 0x82370848);     // (body)
  KIT_GUEST_METHOD(RemoveFromWorld, 0x823769D8); // (body)
  KIT_GUEST_METHOD(SetMass, 0x82371B10);         // (body, f1 mass, rescale byte)
  KIT_GUEST_METHOD(LeaveGroup, 0x8236F460);      // (body)
  // Body::ComputeWorldTransform (object, 64-byte matrix out)
  KIT_GUEST_METHOD(ComputeWorldTransform, 0x82370C58);
};

// The 64-byte link entries of the contact manager.
struct LinkEntry {
  static constexpr uint32_t kSize = 64;
  KIT_GUEST_METHOD(Update, 0x82374E90);   // (entry, batch time f1)
  KIT_GUEST_METHOD(Resolve, 0x82375510);  // (entry)
};

// A link between two simulation clients.
struct GroupLink {
  static constexpr uint32_t kFirst = 4;
  static constexpr uint32_t kSecond = 8;
  static constexpr uint32_t kOwned = 30;  // byte: deleted when the services drop it
  KIT_GUEST_METHOD(Create, 0x823A8B48);   // (kind 0 to 4, memory or 0) -> link
  // (link): destroys it into its pool. Callers elsewhere call it deleting a link.
  KIT_GUEST_METHOD(Destroy, 0x823A8E58);
};

struct DataRecord {
  KIT_GUEST_METHOD(ReadNamed, 0x820BDD48);  // (record, field name, out) -> 1 when found
};

}  // namespace veskara::guest
