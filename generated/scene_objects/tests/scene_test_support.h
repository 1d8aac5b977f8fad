#pragma once
// Scene objects made in test memory with a vtable whose operations log their calls.

#include <string>
#include <vector>

#include "kit/testing/guest_test.h"
#include "scene_objects/scene_object.h"

namespace veskara::guest::testing {

class SceneTest : public kit::testing::GuestTest {
 protected:
  static constexpr uint32_t kVtable = 0x82700000;
  static constexpr uint32_t kType = 0x82700100;
  static constexpr uint32_t kGetType = 0x82710000;
  static constexpr uint32_t kUpdate = 0x82710034;     // slot 13
  static constexpr uint32_t kPost = 0x82710054;       // slot 21
  static constexpr uint32_t kPlacement = 0x82710058;  // slot 22
  static constexpr uint32_t kRemoved = 0x82710060;    // slot 24
  static constexpr uint32_t kAdded = 0x82710064;      // slot 25
  static constexpr uint32_t kChildGone = 0x82710068;  // slot 26
  static constexpr uint32_t kDraw = 0x82710030;       // slot 12
  static constexpr uint32_t kRelease = 0x82710008;    // slot 2
  static constexpr uint32_t kHandleTableGlobal = 0x8263FBAC;

  SceneTest() {
    WriteTypeDescriptor(kType, 0);
    FakeGetType(kGetType, kType);
    std::vector<uint32_t> slots(40, 0);
    slots[0] = kGetType;
    slots[2] = kRelease;
    slots[7] = 0x82337100;  // SceneObject::Deactivate
    slots[12] = kDraw;
    slots[13] = kUpdate;
    slots[21] = kPost;
    slots[22] = kPlacement;
    slots[24] = kRemoved;
    slots[25] = kAdded;
    slots[26] = kChildGone;
    for (uint32_t i = 0; i < slots.size(); ++i) WriteU32(kVtable + 4 * i, slots[i]);
    for (const auto& [address, name] : std::vector<std::pair<uint32_t, std::string>>{
             {kUpdate, "update"}, {kPost, "post"}, {kPlacement, "placement"}, {kRemoved, "removed"},
             {kAdded, "added"}, {kChildGone, "child removed"}, {kDraw, "draw"}, {kRelease, "release"}}) {
      Fake(address, name, [this, name](kit::PPCContext& c, uint8_t*) { events.push_back(name + " " + Name(c.r3.u32)); });
    }
  }

  // A constructed scene object with the logging vtable, named for the event log.
  uint32_t Make(const std::string& name) {
    const uint32_t o = Allocate(108)  /* a scene object */;
    Run(0x8233A540, o);
    WriteU32(o, kVtable);
    names.emplace_back(o, name);
    return o;
  }
  std::string Name(uint32_t o) const {
    for (const auto& [object, name] : names) {
      if (object == o) return name;
    }
    return "?";
  }
  uint32_t State(uint32_t o) const { return ReadU32(o + 36); }
  uint32_t Count(uint32_t o) const { return ReadU32(o + 4); }
  void Append(uint32_t parent, uint32_t child) { Run(0x82337538, parent, child); }

  std::vector<std::string> events;
  std::vector<std::pair<uint32_t, std::string>> names;
};

}  // namespace veskara::guest::testing
